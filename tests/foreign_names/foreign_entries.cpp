// Entries another local account leaves in the shared objects folder.
#include "foreign_entries.h"

#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/root.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/text.h"
#include "platform/unique_fd.h"
#include "support/util/device_on.h"

namespace pw::testing {

namespace {

namespace fs = std::filesystem;
namespace sync = platform::sync;
using platform::UniqueFd;

fs::path GlobalFolder() { return platform::AreaFolder(platform::Area::Objects) / "global"; }

// The file of a global object name with this extension (".obj", ".tok").
fs::path FileOf(const std::string& name, const char* extension) {
  return GlobalFolder() / (platform::EncodeNameComponent(name.substr(std::string("Global\\").size())) + extension);
}

int HoldToken(const std::string& name) {
  static std::vector<UniqueFd> held;
  UniqueFd fd(::open(FileOf(name, ".tok").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return 1;
  held.push_back(std::move(fd));
  return 0;
}

// Made through the platform's own creates, as this account's own scan would, and held.
int MakeWholeObjects(const ObjectNames& names) {
  static sync::NamedSemaphore lock;
  static sync::NamedEvent access, online;
  lock = sync::NamedSemaphore::Create(names.device_lock, sync::SemaphoreOptions{1, 1});
  sync::EventOptions access_options{sync::ResetMode::Auto, true};
  access_options.lock_like = true;
  access = sync::NamedEvent::Create(names.access_event, access_options);
  // Clear and kept so: a root process that adopted it found the scanner never online.
  online = sync::NamedEvent::Create(names.online_event, sync::EventOptions{sync::ResetMode::Manual, false});
  if (!lock || !access || !online) return 1;
  return lock.Wait(0) == 0 && access.Wait(0) == 0 ? 0 : 2;
}

int LinkAll(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    if (::symlink("/nonexistent", file.c_str()) != 0) return 1;
  }
  return 0;
}

int MakeFolders(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    if (::mkdir(file.c_str(), 0777) != 0) return 1;
    if (!UniqueFd(::open((file / "kept").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666))) return 2;
  }
  return 0;
}

std::vector<fs::path> ObjectFiles(const ObjectNames& n) {
  return {FileOf(n.device_lock, ".obj"), FileOf(n.access_event, ".obj"), FileOf(n.online_event, ".obj")};
}

}  // namespace

ObjectNames ScanObjectNames(const std::string& device_path, const std::string& serial) {
  ObjectNames names;
  names.device_lock = "Global\\PW5150LLD_" + serial;
  names.access_event = "Global\\CVDrv2006ACCESS";
  for (const char c : device_path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) names.access_event += c;
  }
  names.online_event =
      *platform::Utf16ToUtf8(*support::DeviceOnEventName(*platform::Utf8ToUtf16(device_path)));
  return names;
}

const std::vector<Leaving>& Leavings() {
  static const std::vector<Leaving> leavings = {
      {"HeldTokens", [](const ObjectNames& n) { return HoldToken(n.device_lock) + HoldToken(n.access_event); }},
      {"WholeObjects", MakeWholeObjects},
      {"Links", [](const ObjectNames& n) { return LinkAll(ObjectFiles(n)); }},
      {"Folders", [](const ObjectNames& n) { return MakeFolders(ObjectFiles(n)); }},
      {"TokenLinksAndFolders",
       [](const ObjectNames& n) {
         return LinkAll({FileOf(n.device_lock, ".tok")}) + MakeFolders({FileOf(n.access_event, ".tok")});
       }},
  };
  return leavings;
}

void OpenSharedFolderToAll() {
  const fs::path objects = platform::AreaFolder(platform::Area::Objects);
  fs::create_directories(objects);
  for (const fs::path& folder : {objects.parent_path(), objects}) {
    fs::permissions(folder, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  }
  ::mkdir(GlobalFolder().c_str(), 01777);
  ::chmod(GlobalFolder().c_str(), 01777);
}

LeftByAnotherAccount::LeftByAnotherAccount(const Leaving& leaving, ObjectNames names) : names_(std::move(names)) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  UniqueFd ready_read(ready[0]), ready_write(ready[1]);
  other_ = ChildProcess::Fork([&]() -> int {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 10;
    if (const int failed = leaving.leave(names_); failed != 0) return 20 + failed;
    if (::write(ready_write.get(), "x", 1) != 1) return 11;
    for (;;) ::pause();
  });
  ready_write.reset();
  char c = 0;
  if (::read(ready_read.get(), &c, 1) != 1) other_.reset();
}

LeftByAnotherAccount::~LeftByAnotherAccount() {
  other_.reset();
  // Root may remove what others made in the sticky folder: the links and
  // folders, the objects left whole, and the tokens they were held by.
  for (const std::string* name : {&names_.device_lock, &names_.access_event, &names_.online_event}) {
    for (const char* extension : {".obj", ".tok"}) {
      std::error_code ignored;
      fs::remove_all(FileOf(*name, extension), ignored);
    }
  }
}

}  // namespace pw::testing
