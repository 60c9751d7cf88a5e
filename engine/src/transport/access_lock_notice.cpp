// The words for an access lock that cannot be had: missing shared objects, a refused shared folder.
#include "transport/access_lock_notice.h"

#include <array>
#include <atomic>

#include "debug_log/debug_log.h"
#include "platform/log/event_log.h"
#include "platform/root.h"
#include "platform/sync/shared_namespace.h"
#include "platform/win_error.h"

namespace pw::engine {

namespace {

namespace sync = platform::sync;

constexpr std::string_view kGlobalPrefix = "Global\\";
// The name the engine reports its events under.
constexpr const char* kEventSource = "PW5150";

std::string SharedFolder() { return (platform::AreaFolder(platform::Area::Objects) / "global").string(); }

std::string Consequence() { return "; until then the scanner reads as not attached (status 129, error 2019)"; }

std::string MissingText(std::string_view lock_name) {
  return "the scanner's shared objects are missing from " + SharedFolder() + " (its access lock " +
         std::string(lock_name) +
         "): root makes them when it installs the scanner and at every boot; run `sudo pw5150-devinstall objects` "
         "to make them now" +
         Consequence();
}

std::string RefusedText() {
  return "the folder of shared objects " + SharedFolder() +
         " is refused: it must be root's and writable by root alone (root makes it again at the next boot, or run "
         "`sudo pw5150-devinstall objects`)" +
         Consequence();
}

}  // namespace

namespace {

enum class Cause { Missing, Refused, Other, Count };

struct Notice {
  Cause cause;
  std::string text;
};

Notice Describe(std::string_view lock_name, std::uint32_t error) {
  const bool shared = lock_name.substr(0, kGlobalPrefix.size()) == kGlobalPrefix;
  if (shared) {
    switch (sync::SharedNamespaceRoleOfThisProcess()) {
      case sync::SharedNamespaceRole::Missing: return {Cause::Missing, MissingText(lock_name)};
      case sync::SharedNamespaceRole::Refused: return {Cause::Refused, RefusedText()};
      case sync::SharedNamespaceRole::Opener:
        // Root's folder is there, this lock is not: root makes it with the others.
        if (error == win::ERROR_FILE_NOT_FOUND) return {Cause::Missing, MissingText(lock_name)};
        break;
      case sync::SharedNamespaceRole::Maker: break;
    }
  }
  return {Cause::Other, "cannot create or open the scanner's access lock " + std::string(lock_name) + " (error " +
                            std::to_string(error) + ")"};
}

// Trivially destructible, so a call during the process's exit finds them whole.
std::array<std::atomic<bool>, static_cast<std::size_t>(Cause::Count)> g_reported{};

}  // namespace

std::string DescribeUnreachableAccessLock(std::string_view lock_name, std::uint32_t error) {
  return Describe(lock_name, error).text;
}

void ReportUnreachableAccessLock(std::string_view lock_name, std::uint32_t error) {
  const Notice notice = Describe(lock_name, error);
  LogMessage(1, " %s", notice.text.c_str());
  // A host polls: one line per cause is enough for the system log.
  if (g_reported[static_cast<std::size_t>(notice.cause)].exchange(true)) return;
  platform::EventSource(kEventSource).Report(platform::EventType::Warning, notice.text);
}

}  // namespace pw::engine
