// Creating the signalling objects and taking one press from them.
#include "buttonscanapp/button_signals.h"

#include <unistd.h>

#include "platform/own_folder.h"
#include "platform/sync/last_error.h"
#include "platform/sync/shared_namespace.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"

namespace pw::buttonscanapp {

namespace sync = platform::sync;

namespace {

constexpr const char* kModuleClassId = "EC335E72-56AF-41C6-A11B-047425325AF3";

// Whether this process makes the shared objects: root's service looks for
// root's in the shared namespace alone, so root's application is refused
// there rather than left waiting where nothing is signalled.
bool MakesSharedObjects() {
  return ::geteuid() == 0 || sync::SharedNamespaceRoleOfThisProcess() == sync::SharedNamespaceRole::Maker;
}

// Only this account signals its objects; the service, which sets them, runs
// as root (or, in an objects area of an account's own, as that account). What
// has their names but is not what this makes (a file another account may
// write, as an earlier release made them, or with a second name) is made anew:
// another account that keeps it open keeps it alone, and nothing it signals
// there reaches this application.
sync::NamedEvent MakeEvent(const std::string& name) {
  sync::EventOptions options{sync::ResetMode::Auto, false, sync::SignalRights::OwnerOnly};
  options.replace_unlike = true;
  return sync::NamedEvent::Create(name, options);
}

sync::NamedSemaphore MakeSemaphore(const std::string& name) {
  sync::SemaphoreOptions options{0, 0x7FFFFFFF, sync::SignalRights::OwnerOnly};
  options.replace_unlike = true;
  return sync::NamedSemaphore::Create(name, options);
}

// Why a create of the set failed, in words, from what the create left.
std::string WhyNotMade(std::uint32_t error) {
  if (!MakesSharedObjects()) {
    platform::OwnFolderProblem problem;
    if (!platform::OpenOwnFolder(problem)) return problem.text;
  } else if (std::string why = sync::SharedNamespaceProblem(); !why.empty()) {
    return "the shared objects folder is refused: " + why;
  }
  switch (error) {
    case win::ERROR_INVALID_HANDLE: return "an object of another kind has one of their names";
    case win::ERROR_ACCESS_DENIED: return "an object under one of their names is not this account's to use";
    case win::ERROR_FILE_NOT_FOUND: return "the shared objects folder is missing and only root may make it";
    default: return "the system refused them (error " + std::to_string(error) + ")";
  }
}

}  // namespace

std::string SignalName(const std::string& friendly_name, const std::string& suffix) {
  return std::string(MakesSharedObjects() ? "Global\\{" : "Local\\{") + kModuleClassId + "}!" + friendly_name + "!" +
         suffix;
}

ButtonSignals::ButtonSignals(const std::string& friendly_name) {
  std::uint32_t error = win::ERROR_SUCCESS;
  const auto note = [&](bool made) {
    if (!made && error == win::ERROR_SUCCESS) error = sync::LastError();
  };
  configure_ = MakeEvent(SignalName(friendly_name, "Configure"));
  note(configure_.IsValid());
  mux_ = MakeSemaphore(SignalName(friendly_name, "CHANNELMUX"));
  note(mux_.IsValid());
  simplex_ = MakeEvent(SignalName(friendly_name, "SIMPLEX:CHANNELID!1"));
  note(simplex_.IsValid());
  duplex_ = MakeEvent(SignalName(friendly_name, "DUPLEX:CHANNELID!0"));
  note(duplex_.IsValid());
  if (!ok()) {
    problem_ = WhyNotMade(error);
    return;
  }
  // A press signalled while no application of this account waited stays set
  // as long as anybody keeps the objects open (another account may): it is
  // nobody's press now, and only those that come while this one waits are
  // acted on. The count is the service's alone to raise, by at most 255 a
  // press, so taking it down ends.
  if (!simplex_.Reset() || !duplex_.Reset() || !configure_.Reset()) {
    problem_ = "a press signalled before this application started cannot be cleared (error " +
               std::to_string(sync::LastError()) + ")";
    return;
  }
  while (sync::WaitForSingleObject(mux_, 0) == win::WAIT_OBJECT_0) {
  }
}

bool ButtonSignals::ok() const {
  return problem_.empty() && configure_.IsValid() && mux_.IsValid() && simplex_.IsValid() && duplex_.IsValid();
}

std::optional<Press> ButtonSignals::Wait(std::uint32_t milliseconds) {
  const sync::Waitable* channels[] = {&simplex_, &duplex_};
  const std::uint32_t woke = sync::WaitForMultipleObjects(channels, false, milliseconds);
  if (woke != win::WAIT_OBJECT_0 && woke != win::WAIT_OBJECT_0 + 1) return std::nullopt;
  Press press;
  press.channel = woke == win::WAIT_OBJECT_0 ? "SIMPLEX" : "DUPLEX";
  // The semaphore was raised by the function number before the channel was
  // set; what lies beyond one press's reach is not taken.
  while (press.function < kMaxFunction && sync::WaitForSingleObject(mux_, 0) == win::WAIT_OBJECT_0) ++press.function;
  press.configure = sync::WaitForSingleObject(configure_, 0) == win::WAIT_OBJECT_0;
  return press;
}

}  // namespace pw::buttonscanapp
