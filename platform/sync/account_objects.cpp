// Another account's own objects, found and opened for signalling without trusting anything that account controls.
#include "platform/sync/account_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "liveness_lock.h"
#include "mapped_record.h"
#include "object_file.h"
#include "object_folder.h"
#include "platform/own_folder.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

// An object file the account made itself and nobody else reaches by another
// name: a hard link to any other file (whoever's) fails the link count, a
// symbolic link or a pipe never opens as one.
bool IsAccountsOwnFile(int fd, uid_t owner) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == owner && info.st_nlink == 1 &&
         info.st_size == static_cast<off_t>(sizeof(ObjectState));
}

}  // namespace

AccountObject AccountObject::Open(uid_t owner, std::string_view name, const AccountObjectKind& kind) {
  const std::optional<ObjectName> parsed = ParseObjectName(name);
  if (!parsed || parsed->global) {
    SetLastError(win::ERROR_INVALID_NAME);
    return {};
  }
  // Only the one account's folder is looked at: nothing other accounts keep
  // costs this open anything.
  OwnFolderProblem problem;
  std::optional<OwnFolder> folder = OpenAccountsOwnFolder(owner, problem);
  if (!folder) {
    SetLastError(problem.missing ? win::ERROR_PATH_NOT_FOUND : win::ERROR_ACCESS_DENIED);
    return {};
  }
  NamedObjectFiles files;
  files.folder = std::move(folder->fd);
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
  if (HoldLivenessAlone(files.object.get())) {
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
  files.shared = ShareLiveness(files.object.get());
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
