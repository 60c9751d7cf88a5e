// Runtime folders and the seat file of a test's root, as logind writes them under /run.
#include "testing/login_seat.h"

#include <fstream>
#include <system_error>
#include <unistd.h>

#include "platform/own_folder.h"
#include "platform/root.h"

namespace pw::testing {

namespace fs = std::filesystem;

// Makes run/user and run 0755 so another account can walk down to its folder, then hands the
// folder to `uid` and closes it to 0700 last, after the chown.
fs::path MakeRuntimeFolder(uid_t uid) {
  const fs::path folder = platform::RuntimeFolder(uid);
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::create_directories(folder.parent_path());
  // run/user and run, as on the machine.
  fs::permissions(folder.parent_path(), open_to_all);
  fs::permissions(folder.parent_path().parent_path(), open_to_all);
  // An existing folder is no error here, so a second call gives the same folder its owner and mode
  // again.
  fs::create_directory(folder);
  // The group is set to the same number as the uid.
  if (::chown(folder.c_str(), uid, static_cast<gid_t>(uid)) != 0) {
    throw fs::filesystem_error("chown", folder, std::error_code(errno, std::generic_category()));
  }
  fs::permissions(folder, fs::perms::owner_all);
  return folder;
}

void WriteSeatFile(const std::optional<std::string>& active, std::optional<uid_t> active_uid) {
  const fs::path file = platform::RootedSystemPath("/run/systemd/seats/seat0");
  fs::create_directories(file.parent_path());
  // Truncated each time, so the latest call alone decides what the seat file says.
  std::ofstream out(file, std::ios::trunc);
  out << "# This is private data. Do not parse.\nIS_SEAT0=1\nCAN_MULTI_SESSION=1\nCAN_TTY=1\nCAN_GRAPHICAL=1\n";
  if (active) out << "ACTIVE=" << *active << "\n";
  if (active_uid) out << "ACTIVE_UID=" << *active_uid << "\n";
  // SESSIONS and UIDS are always written, empty when not given; SetActiveSeat(1000) gives
  // ACTIVE=2, ACTIVE_UID=1000, SESSIONS=2 and UIDS=1000.
  out << "SESSIONS=" << active.value_or("") << "\nUIDS=" << (active_uid ? std::to_string(*active_uid) : "") << "\n";
}

void SetActiveSeat(std::optional<uid_t> account, const std::string& session) {
  // With no account, `session` is ignored and neither ACTIVE nor ACTIVE_UID is written.
  WriteSeatFile(account ? std::optional<std::string>(session) : std::nullopt, account);
}

}  // namespace pw::testing
