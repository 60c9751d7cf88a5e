// Entries another local account tries to put in root's shared objects folder.
#include "foreign_entries.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/root.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/shared_namespace.h"
#include "platform/text.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "testing/login_seat.h"

namespace pw::testing {

namespace {

namespace fs = std::filesystem;
namespace sync = platform::sync;
using devinstall::SharedObjectNames;
using platform::UniqueFd;

constexpr std::string_view kGlobalPrefix = "Global\\";
constexpr uid_t kOtherAccount = 65534;

fs::path GlobalFolder() { return platform::AreaFolder(platform::Area::Objects) / "global"; }

// The file of a global object name with this extension (".obj", ".tok").
fs::path FileOf(const std::string& name, const char* extension) {
  return GlobalFolder() / (platform::EncodeNameComponent(name.substr(kGlobalPrefix.size())) + extension);
}

// Made to be held as the locks' tokens were; how many were made.
int MakeTokens(const SharedObjectNames& n) {
  static std::vector<UniqueFd> held;
  int made = 0;
  for (const std::string* name : {&n.device_lock, &n.access_lock}) {
    UniqueFd fd(::open(FileOf(*name, ".tok").c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) continue;
    ++made;
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    held.push_back(std::move(fd));
  }
  return made;
}

// The scan's own objects under the shared names with `prefix` in place of
// "Global\\", and how many of them were made anew (not opened).
struct ScanObjects {
  sync::NamedSemaphore lock;
  sync::NamedEvent access, online;
  int made = 0;
};

ScanObjects MakeObjects(const SharedObjectNames& n, const std::string& prefix) {
  const auto renamed = [&](const std::string& name) { return prefix + name.substr(kGlobalPrefix.size()); };
  ScanObjects objects;
  const auto count = [&](bool valid) { objects.made += valid && sync::LastError() != win::ERROR_ALREADY_EXISTS; };
  objects.lock = sync::NamedSemaphore::Create(renamed(n.device_lock), sync::SemaphoreOptions{1, 1});
  count(objects.lock.IsValid());
  sync::EventOptions access_options{sync::ResetMode::Auto, true};
  access_options.lock_like = true;
  objects.access = sync::NamedEvent::Create(renamed(n.access_lock), access_options);
  count(objects.access.IsValid());
  // Clear and kept so: a root process that adopted it found the scanner never online.
  objects.online = sync::NamedEvent::Create(renamed(n.online_event), sync::EventOptions{sync::ResetMode::Manual, false});
  count(objects.online.IsValid());
  return objects;
}

// Through the platform's own creates, as this account's own scan would: in
// root's folder they make nothing; in the account's own namespace the same
// names are its own objects, made and held while root scans.
int MakeWholeObjects(const SharedObjectNames& n) {
  if (const int made = MakeObjects(n, std::string(kGlobalPrefix)).made; made != 0) return made;
  static ScanObjects own;
  own = MakeObjects(n, "Local\\");
  if (own.made != 3) return 9;
  return own.lock.Wait(0) == win::WAIT_OBJECT_0 && own.access.Wait(0) == win::WAIT_OBJECT_0 ? 0 : 8;
}

int LinkAll(const std::vector<fs::path>& files) {
  return static_cast<int>(std::count_if(files.begin(), files.end(), [](const fs::path& file) {
    return ::symlink("/nonexistent", file.c_str()) == 0;
  }));
}

int MakeFolders(const std::vector<fs::path>& files) {
  return static_cast<int>(
      std::count_if(files.begin(), files.end(), [](const fs::path& file) { return ::mkdir(file.c_str(), 0777) == 0; }));
}

std::vector<fs::path> ObjectFiles(const SharedObjectNames& n) {
  return {FileOf(n.device_lock, ".obj"), FileOf(n.access_lock, ".obj"), FileOf(n.online_event, ".obj")};
}

std::string Describe(const std::string& name, const struct stat& info) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode));
  return name + " ino=" + std::to_string(info.st_ino) + " mode=" + mode + " uid=" + std::to_string(info.st_uid) +
         " size=" + std::to_string(info.st_size);
}

}  // namespace

const std::vector<Planting>& Plantings() {
  static const std::vector<Planting> plantings = {
      {"HeldTokens", MakeTokens},
      {"WholeObjects", MakeWholeObjects},
      {"Links", [](const SharedObjectNames& n) { return LinkAll(ObjectFiles(n)); }},
      {"Folders", [](const SharedObjectNames& n) { return MakeFolders(ObjectFiles(n)); }},
      {"TokenLinksAndFolders",
       [](const SharedObjectNames& n) {
         return LinkAll({FileOf(n.device_lock, ".tok")}) + MakeFolders({FileOf(n.access_lock, ".tok")});
       }},
  };
  return plantings;
}

bool LayOutSharedFolderAsInstalled() {
  const fs::path objects = platform::EnsureAreaFolder(platform::Area::Objects);
  // The temporary root above it is closed to every other account.
  fs::permissions(objects.parent_path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(objects, fs::perms::all | fs::perms::sticky_bit);
  // The other account logged in, with its own namespace in its runtime folder.
  try {
    MakeRuntimeFolder(kOtherAccount);
  } catch (const fs::filesystem_error&) {
    return false;
  }
  return sync::SharedNamespaceRoleOfThisProcess() == sync::SharedNamespaceRole::Maker;
}

std::vector<std::string> SharedFolderListing() {
  std::vector<std::string> listing;
  struct stat info {};
  if (::lstat(GlobalFolder().c_str(), &info) != 0) return {"no shared folder"};
  listing.push_back(Describe(".", info));
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(GlobalFolder())) {
    if (::lstat(entry.path().c_str(), &info) == 0) entries.push_back(Describe(entry.path().filename().string(), info));
  }
  std::sort(entries.begin(), entries.end());
  listing.insert(listing.end(), entries.begin(), entries.end());
  return listing;
}

PlantedByAnotherAccount::PlantedByAnotherAccount(const Planting& planting, SharedObjectNames names) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  UniqueFd ready_read(ready[0]), ready_write(ready[1]);
  other_ = ChildProcess::Fork([&]() -> int {
    if (::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) != 0 ||
        ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) != 0) {
      return 10;
    }
    // Only an account that reaches root's folder shows that the folder refuses it.
    if (!UniqueFd(::open(GlobalFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) return 11;
    if (const int failed = planting.plant(names); failed != 0) return 20 + failed;
    if (::write(ready_write.get(), "x", 1) != 1) return 12;
    for (;;) ::pause();
  });
  ready_write.reset();
  char c = 0;
  if (::read(ready_read.get(), &c, 1) == 1) {
    outcome_ = 0;
    return;
  }
  outcome_ = other_->Wait(std::chrono::seconds(30)).value_or(-1);
  other_.reset();
}

}  // namespace pw::testing
