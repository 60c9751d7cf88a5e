// What another local account tries to put under the names of root's shared objects, tried by a real process of that account.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "shared_objects.h"
#include "testing/child_process.h"

namespace pw::testing {

// One way another account once left entries under the names of root's
// objects. `plant` answers 0 when root's folder refused every entry and what
// the account may make for itself was made, else what went otherwise.
struct Planting {
  const char* what;
  std::function<int(const devinstall::SharedObjectNames&)> plant;
};
inline void PrintTo(const Planting& planting, std::ostream* out) { *out << planting.what; }

// Tokens made to be held, whole objects through the platform's own creates
// (and the same objects in the account's own namespace, which are its own),
// links and folders under the objects' names, a link and a folder under their
// tokens' names.
const std::vector<Planting>& Plantings();

// Lays the objects area out as installed (/run/pw5150): every account enters
// it and makes its own namespace there, and root has made the shared folder,
// which root alone writes. False when root could not make it.
bool LayOutSharedFolderAsInstalled();

// Each entry of root's shared folder (and the folder itself) with what shows
// that it was replaced or changed hands.
std::vector<std::string> SharedFolderListing();

// The attempt of a process of account 65534 to plant under `names`. That
// process stays, holding whatever it made of its own, until this goes, so
// that root meets it while it scans.
class PlantedByAnotherAccount {
 public:
  PlantedByAnotherAccount(const Planting& planting, devinstall::SharedObjectNames names);
  PlantedByAnotherAccount(const PlantedByAnotherAccount&) = delete;
  PlantedByAnotherAccount& operator=(const PlantedByAnotherAccount&) = delete;

  // 0 when the attempt went as `Planting::plant` expects, else its exit status
  // (the process is then reaped): 10-12 when the account could not become
  // itself or reach root's folder, 20 + the plant's answer otherwise.
  int outcome() const { return outcome_; }

 private:
  std::optional<ChildProcess> other_;
  int outcome_ = -1;
};

}  // namespace pw::testing
