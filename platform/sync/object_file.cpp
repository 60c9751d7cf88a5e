// Create-or-open of a named object: staleness, initial state and rights under the folder lock.
#include "object_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errno_map.h"
#include "mapped_record.h"
#include "object_folder.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

mode_t FileMode(SignalRights rights) { return rights == SignalRights::OwnerOnly ? 0644 : 0666; }

// A lock-token object made by root belongs to a root service, whose clients
// reach the device through the service on the bus: no other account needs its
// files, and one that could hold its token or rewrite its record could stop
// every scan. Its record is readable, its token the owner's alone.
bool KeptFromOthers(const ObjectState& initial) { return (initial.flags & kFlagLockToken) != 0 && ::geteuid() == 0; }
mode_t ObjectFileMode(const NamedObjectRequest& request) {
  return KeptFromOthers(*request.create) ? 0644 : FileMode(request.rights);
}
mode_t TokenFileMode(const NamedObjectRequest& request) {
  return KeptFromOthers(*request.create) ? 0600 : FileMode(request.rights);
}

// A record as its creator wrote it: complete, of a known kind, its fixed fields unchanged.
bool IsSound(int fd, ObjectState& record) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(sizeof(ObjectState))) {
    return false;
  }
  return ::pread(fd, &record, sizeof(record), 0) == static_cast<ssize_t>(sizeof(record)) &&
         record.magic == kObjectMagic && record.version == kObjectVersion &&
         (record.kind == static_cast<std::uint32_t>(ObjectKind::Event) ||
          record.kind == static_cast<std::uint32_t>(ObjectKind::Semaphore)) &&
         record.check == RecordCheck(record);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens an existing object file for writing when it may, else for reading when
// the handle only waits. Invalid with ENOENT, EACCES ... in errno otherwise.
UniqueFd OpenExisting(int folder, const std::string& file, bool need_write, bool& writable) {
  UniqueFd fd(::openat(folder, file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  writable = fd.valid();
  if (fd.valid() || errno != EACCES || need_write) return fd;
  return UniqueFd(::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Nobody holds the object when its file takes an exclusive lock: its last holder
// ended without removing it.
bool IsStale(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  ::flock(fd, LOCK_UN);
  return true;
}

ObjectState* Map(int fd, bool writable) {
  return static_cast<ObjectState*>(MapGuarded(fd, sizeof(ObjectState), writable));
}

// Never destroys a SyncObject: the caller holds the folder lock that its
// destruction would take.
std::shared_ptr<SyncObject> Adopt(NamedObjectFiles files, ObjectKind kind, Access access, std::uint32_t& error) {
  if (!LockFileBounded(files.object.get(), LOCK_SH, error)) return nullptr;
  ObjectState record{};
  if (!IsSound(files.object.get(), record)) {
    error = win::ERROR_INVALID_DATA;
    return nullptr;
  }
  if (record.kind != static_cast<std::uint32_t>(kind)) {
    error = win::ERROR_INVALID_HANDLE;  // an object of the other kind has the name
    return nullptr;
  }
  // A lock token needs nothing shared but its file lock: its record is not mapped,
  // so no account that may cut the file can touch this process's memory.
  if ((record.flags & kFlagLockToken) != 0) return std::make_shared<SyncObject>(std::move(files), record, access);
  ObjectState* mapped = Map(files.object.get(), files.writable);
  if (mapped == nullptr) {
    error = WinErrorFromErrno(errno);
    return nullptr;
  }
  return std::make_shared<SyncObject>(std::move(files), mapped, access);
}

// Gives a file the mode of the object's rights; a file of another account (a
// stale object taken over) keeps its mode, which the caller checked.
bool ApplyMode(int fd, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return info.st_uid != ::geteuid() || ::fchmod(fd, mode) == 0;
}

// Writes the state of a new object into `file`, or into a new file when `file`
// is invalid. The object file appears complete, since every opener takes the
// folder lock that the caller holds.
// `rebuilt`: `file` is a live object's damaged record, written anew from what
// this creator knows of it; the object itself (its holders, its token) stays.
std::shared_ptr<SyncObject> Initialise(int folder, const std::string& stem, UniqueFd file,
                                       const NamedObjectRequest& request, std::uint32_t& error, bool rebuilt = false) {
  const mode_t mode = ObjectFileMode(request);
  ObjectState initial = *request.create;
  initial.check = RecordCheck(initial);
  if ((initial.flags & kFlagLockToken) != 0) {
    const mode_t token_mode = TokenFileMode(request);
    UniqueFd token(::openat(folder, TokenFileName(stem).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            token_mode));
    if (!token.valid() || !ApplyMode(token.get(), token_mode)) {
      error = WinErrorFromErrno(errno);
      return nullptr;
    }
  }
  const bool fresh = !file.valid();
  if (fresh) {
    file = UniqueFd(::openat(folder, ObjectFileName(stem).c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.valid()) {
      error = WinErrorFromErrno(errno);
      return nullptr;
    }
  }
  const auto discard = [&] {
    if (fresh) ::unlinkat(folder, ObjectFileName(stem).c_str(), 0);
  };
  if (!ApplyMode(file.get(), mode) || ::ftruncate(file.get(), sizeof(initial)) != 0 ||
      !WriteAll(file.get(), &initial, sizeof(initial))) {
    error = WinErrorFromErrno(errno);
    discard();
    return nullptr;
  }
  NamedObjectFiles files;
  files.folder = UniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  files.object = std::move(file);
  files.stem = stem;
  files.writable = true;
  auto object = Adopt(std::move(files), request.kind, Access::All, error);
  if (object == nullptr) {
    discard();
    return nullptr;
  }
  if (rebuilt) {
    error = win::ERROR_ALREADY_EXISTS;
    return object;
  }
  if (request.hold_when_created) {
    std::uint32_t ignored = 0;
    object->TryTake(ignored);
  }
  error = win::ERROR_SUCCESS;
  return object;
}

}  // namespace

std::shared_ptr<SyncObject> OpenNamedObject(std::string_view utf8_name, const NamedObjectRequest& request,
                                            std::uint32_t& error) {
  const std::optional<ObjectName> name = ParseObjectName(utf8_name);
  if (!name) {
    error = win::ERROR_INVALID_NAME;
    return nullptr;
  }
  UniqueFd folder = OpenNamespaceFolder(name->global, error);
  if (!folder.valid()) return nullptr;
  UniqueFd lock = LockFolder(folder.get(), error);
  if (!lock.valid()) return nullptr;

  const std::string file_name = ObjectFileName(name->stem);
  const bool creating = request.create.has_value();
  const bool need_write = creating || (static_cast<std::uint32_t>(request.access) &
                                       static_cast<std::uint32_t>(Access::ModifyState)) != 0;
  bool writable = false;
  UniqueFd file = OpenExisting(folder.get(), file_name, need_write, writable);
  if (!file.valid() && errno != ENOENT) {
    error = WinErrorFromErrno(errno);
    return nullptr;
  }
  if (file.valid() && IsStale(file.get())) {
    // Its last holder died: the object is gone, whatever the file still says.
    if (::unlinkat(folder.get(), file_name.c_str(), 0) == 0) {
      ::unlinkat(folder.get(), TokenFileName(name->stem).c_str(), 0);
      file.reset();
    } else {
      // Another account's leftover in the shared folder, which we may not
      // remove: take it over when its file already gives every account what
      // the new object gives, else the name stays blocked for us.
      if (!creating) {
        error = win::ERROR_FILE_NOT_FOUND;
        return nullptr;
      }
      if (!writable || request.rights != SignalRights::Everyone) {
        error = win::ERROR_ACCESS_DENIED;
        return nullptr;
      }
      return Initialise(folder.get(), name->stem, std::move(file), request, error);
    }
  }
  if (!file.valid()) {
    if (!creating) {
      error = win::ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    return Initialise(folder.get(), name->stem, UniqueFd(), request, error);
  }

  // A live object whose record another account rewrote or cut: its creator
  // knows what it is and writes it anew, so the object serves again at once.
  if (ObjectState record{}; creating && writable && !IsSound(file.get(), record)) {
    return Initialise(folder.get(), name->stem, std::move(file), request, error, true);
  }
  NamedObjectFiles files;
  files.folder = std::move(folder);
  files.object = std::move(file);
  files.stem = name->stem;
  files.writable = writable;
  auto object = Adopt(std::move(files), request.kind, creating ? Access::All : request.access, error);
  if (object == nullptr) return nullptr;
  error = creating ? win::ERROR_ALREADY_EXISTS : win::ERROR_SUCCESS;
  return object;
}

std::shared_ptr<SyncObject> MakeObject(std::string_view utf8_name, const NamedObjectRequest& request,
                                       std::uint32_t& error) {
  if (!utf8_name.empty()) return OpenNamedObject(utf8_name, request, error);
  if (!request.create) {
    error = win::ERROR_INVALID_NAME;  // nothing to open without a name
    return nullptr;
  }
  error = win::ERROR_SUCCESS;
  return std::make_shared<SyncObject>(*request.create);
}

std::shared_ptr<SyncObject> MakeObject(std::u16string_view name, const NamedObjectRequest& request,
                                       std::uint32_t& error) {
  const std::optional<std::string> utf8 = Utf16ToUtf8(name);
  if (!utf8) {
    error = win::ERROR_INVALID_NAME;
    return nullptr;
  }
  return MakeObject(*utf8, request, error);
}

}  // namespace pw::platform::sync
