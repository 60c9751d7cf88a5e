// What another local account can leave under the names of root's objects, left by a real process of that account.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace pw::testing {

// The global names root makes to use one scanner, as object names.
struct ObjectNames {
  std::string device_lock;   // the LLD's count-1 semaphore
  std::string access_event;  // the engine's lock-like access event
  std::string online_event;  // the device-online event only its maker may set
};

ObjectNames ScanObjectNames(const std::string& device_path, const std::string& serial);

// One thing another account leaves, from a process that keeps what it took;
// `leave` answers 0 when all was left.
struct Leaving {
  const char* what;
  std::function<int(const ObjectNames&)> leave;
};
inline void PrintTo(const Leaving& leaving, std::ostream* out) { *out << leaving.what; }

// Held tokens, whole objects made first, links and folders under the objects'
// names, links and folders under their tokens' names.
const std::vector<Leaving>& Leavings();

// Opens the shared objects folder to every account, as installed (/run/pw5150/global).
void OpenSharedFolderToAll();

// A process of account 65534 that has left `leaving` under `names` and stays
// until the returned process is killed; false (with the child reaped) when it could not.
bool LeaveAsAnotherAccount(const Leaving& leaving, const ObjectNames& names, std::optional<ChildProcess>& other);

}  // namespace pw::testing
