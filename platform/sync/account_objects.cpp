// Another account's own objects, found and opened for signalling without trusting anything that account controls.
#include "platform/sync/account_objects.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mapped_record.h"
#include "object_file.h"
#include "object_folder.h"
#include "platform/root.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

constexpr std::string_view kUserPrefix = "user-";

// The objects area, opened without making it: a process that only looks at
// other accounts' objects has nothing to make there.
UniqueFd OpenArea() {
  return UniqueFd(::open(AreaFolder(Area::Objects).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The uid a folder name says it belongs to; nullopt unless it is "user-" and a plain decimal number.
std::optional<uid_t> UidOfFolderName(std::string_view name) {
  if (!name.starts_with(kUserPrefix)) return std::nullopt;
  name.remove_prefix(kUserPrefix.size());
  if (name.empty() || (name.size() > 1 && name[0] == '0')) return std::nullopt;
  std::uint32_t uid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), uid);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return static_cast<uid_t>(uid);
}

// The account's own namespace folder: a real folder (never through a link),
// owned by `owner` and written by nobody else, so that every entry in it is the
// account's own doing and nobody can swap one while we look.
UniqueFd OpenAccountFolder(int area, uid_t owner) {
  const std::string name = std::string(kUserPrefix) + std::to_string(owner);
  UniqueFd folder(::openat(area, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0) return {};
  if (!S_ISDIR(info.st_mode) || info.st_uid != owner || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {};
  return folder;
}

// An object file the account made itself and nobody else reaches by another
// name: a hard link to any other file (whoever's) fails the link count, a
// symbolic link or a pipe never opens as one.
bool IsAccountsOwnFile(int fd, uid_t owner) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == owner && info.st_nlink == 1 &&
         info.st_size == static_cast<off_t>(sizeof(ObjectState));
}

}  // namespace

std::vector<uid_t> AccountsWithOwnNamespace() {
  std::vector<uid_t> accounts;
  UniqueFd area = OpenArea();
  if (!area.valid()) return accounts;
  // The listing gets its own descriptor: closedir closes what it is given.
  DIR* listing = ::fdopendir(::fcntl(area.get(), F_DUPFD_CLOEXEC, 0));
  if (listing == nullptr) return accounts;
  // The 64-bit listing in both widths: a 32-bit readdir ends early on a
  // folder whose entries' offsets are 64-bit hashes (ext4's).
  while (const dirent64* entry = ::readdir64(listing)) {
    const std::optional<uid_t> uid = UidOfFolderName(entry->d_name);
    if (uid && OpenAccountFolder(area.get(), *uid).valid()) accounts.push_back(*uid);
  }
  ::closedir(listing);
  std::sort(accounts.begin(), accounts.end());
  return accounts;
}

AccountObject AccountObject::Open(uid_t owner, std::string_view name, const AccountObjectKind& kind) {
  const std::optional<ObjectName> parsed = ParseObjectName(name);
  UniqueFd area = OpenArea();
  if (!parsed || parsed->global || !area.valid()) {
    SetLastError(parsed && !parsed->global ? win::ERROR_FILE_NOT_FOUND : win::ERROR_INVALID_NAME);
    return {};
  }
  NamedObjectFiles files;
  files.folder = OpenAccountFolder(area.get(), owner);
  if (!files.folder.valid()) {
    SetLastError(win::ERROR_ACCESS_DENIED);
    return {};
  }
  // Non-blocking: a pipe put under the name never holds us at the open.
  files.object = UniqueFd(::openat(files.folder.get(), ObjectFileName(parsed->stem).c_str(),
                                   O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!files.object.valid() || !IsAccountsOwnFile(files.object.get(), owner)) {
    SetLastError(files.object.valid() ? win::ERROR_ACCESS_DENIED : win::ERROR_FILE_NOT_FOUND);
    return {};
  }
  // The record as its creator wrote it, of the kind the caller expects: a lock
  // token's record would send us after token files, a kept one would outlive its owner.
  ObjectState record{};
  const std::uint32_t expected_kind =
      static_cast<std::uint32_t>(kind.semaphore ? ObjectKind::Semaphore : ObjectKind::Event);
  if (!IsSoundRecord(files.object.get(), record) || record.kind != expected_kind || record.flags != kind.flags) {
    SetLastError(win::ERROR_INVALID_DATA);
    return {};
  }
  // An object nobody holds is gone, whatever its file still says: its last
  // holder ended, and the account clears the file at its next look. Taken only
  // when free at once, so no holder waits on it for more than this moment.
  if (::flock(files.object.get(), LOCK_EX | LOCK_NB) == 0) {
    SetLastError(win::ERROR_FILE_NOT_FOUND);
    return {};
  }
  auto* mapped = static_cast<ObjectState*>(MapGuarded(files.object.get(), sizeof(ObjectState), true));
  if (mapped == nullptr) {
    SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
    return {};
  }
  // The account holds its objects alive with its own shared locks; ours is
  // taken only when free at once, and never waited for (see SyncObject).
  files.shared = ::flock(files.object.get(), LOCK_SH | LOCK_NB) == 0;
  files.stem = parsed->stem;
  files.writable = true;
  files.removable = false;  // the account's own to remove
  auto object = std::make_shared<SyncObject>(std::move(files), mapped, Access::ModifyState);
  // What the handle goes by was read from the mapping again: the account may
  // have rewritten it since the check.
  if (object->kind() != static_cast<ObjectKind>(expected_kind) || object->uses_lock_token()) {
    SetLastError(win::ERROR_INVALID_DATA);
    return {};
  }
  SetLastError(win::ERROR_SUCCESS);
  return AccountObject(std::move(object));
}

bool AccountObject::Set() const {
  std::uint32_t error = win::ERROR_INVALID_HANDLE;
  const bool done = object_ != nullptr && object_->SetEvent(error);
  SetLastError(done ? win::ERROR_SUCCESS : error);
  return done;
}

bool AccountObject::Release(std::int32_t count) const {
  std::uint32_t error = win::ERROR_INVALID_HANDLE;
  const bool done = object_ != nullptr && object_->ReleaseSemaphore(count, nullptr, error);
  SetLastError(done ? win::ERROR_SUCCESS : error);
  return done;
}

}  // namespace pw::platform::sync
