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

// What a process of account 65534 left under `names`, kept while this lives:
// that process stays (holding what it took) until the end, when it is killed
// and every entry under the names is removed, so that the next case meets
// only what it left itself.
class LeftByAnotherAccount {
 public:
  LeftByAnotherAccount(const Leaving& leaving, ObjectNames names);
  ~LeftByAnotherAccount();
  LeftByAnotherAccount(const LeftByAnotherAccount&) = delete;
  LeftByAnotherAccount& operator=(const LeftByAnotherAccount&) = delete;

  // Whether everything was left (false with the process reaped when not).
  bool left() const { return other_.has_value(); }

 private:
  ObjectNames names_;
  std::optional<ChildProcess> other_;
};

}  // namespace pw::testing
