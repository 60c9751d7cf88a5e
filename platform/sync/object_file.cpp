// Create-or-open of a named object: staleness, initial state and rights, decided without a folder lock.
#include "object_file.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errno_map.h"
#include "liveness_lock.h"
#include "mapped_record.h"
#include "namespace_rules.h"
#include "object_folder.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

// Only a record that every account signals through needs their writes. A lock
// token is taken and given back through the kernel's lock on its token file,
// which a descriptor opened for reading holds as well: its files are the
// maker's alone to write, so nothing another account writes decides what the
// lock is or whom it lets in.
mode_t FileMode(const NamedObjectRequest& request) {
  const bool token = (request.create->flags & kFlagLockToken) != 0;
  return request.rights == SignalRights::Everyone && !token ? 0666 : 0644;
}
constexpr mode_t kTokenMode = 0644;

// What a create asks that an existing object must be to serve it: its reset,
// and whether it is a lock (a count-1 semaphore or a lock-like event). An
// opener that took an object other than it asked for would let in whom the
// lock should keep out, or wait on a lock nobody can give back.
constexpr std::uint32_t kBehaviourFlags = kFlagManualReset | kFlagLockToken;

bool AsksForAccess(Access asked, Access right) {
  return (static_cast<std::uint32_t>(asked) & static_cast<std::uint32_t>(right)) != 0;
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

// Opens an existing object file for writing when it may, else for reading:
// whether the handle needs to write is known once its record says what it is.
// Invalid with ENOENT, EACCES ... in errno otherwise.
UniqueFd OpenExisting(int folder, const std::string& file, bool& writable) {
  UniqueFd fd(::openat(folder, file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  writable = fd.valid();
  if (fd.valid() || errno != EACCES) return fd;
  return UniqueFd(::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

ObjectState* Map(int fd, bool writable) {
  return static_cast<ObjectState*>(MapGuarded(fd, sizeof(ObjectState), writable));
}

// Shares the liveness lock that shows the handle alive. A file no other account
// may write is held alone only by our own removers, for a moment, so the share
// is waited for; one that another account may write may be held alone by it
// for as long as it likes, so its holder is waited for only as long as a
// remover takes, and past that counts as one more live holder: the handle
// shares the lock later (`files.shared` false). False with `retry` when the
// file lost its name meanwhile.
bool ShareLock(int folder, const std::string& file_name, NamedObjectFiles& files, std::uint32_t& error,
               bool& retry) {
  const int fd = files.object.get();
  files.shared = ShareLiveness(fd);
  if (!files.shared) {
    if (errno != EAGAIN) {
      error = WinErrorFromErrno(errno);
      return false;
    }
    const bool others = OthersMayHoldAlone(folder, fd);
    files.shared = ShareLivenessBounded(fd, error, others ? kRemoverLockMs : kFileLockLimitMs);
    if (!files.shared && (!others || error != win::ERROR_SEM_TIMEOUT)) return false;
  }
  if (!NamesFile(folder, file_name, fd)) {
    retry = true;
    return false;
  }
  return true;
}

// `asked`: the state a create asks for; null for a plain open, which takes
// whatever object of its kind has the name.
std::shared_ptr<SyncObject> Adopt(NamedObjectFiles files, ObjectKind kind, Access access, const ObjectState* asked,
                                  std::uint32_t& error) {
  ObjectState record{};
  if (!IsSound(files.object.get(), record)) {
    error = win::ERROR_INVALID_DATA;
    return nullptr;
  }
  if (record.kind != static_cast<std::uint32_t>(kind) ||
      (asked != nullptr && (record.flags & kBehaviourFlags) != (asked->flags & kBehaviourFlags))) {
    error = win::ERROR_INVALID_HANDLE;  // another kind of object has the name
    return nullptr;
  }
  // A lock token needs nothing shared but its file lock: its record is not mapped,
  // so no account that may cut the file can touch this process's memory, and a
  // descriptor opened for reading takes and gives back the lock.
  if ((record.flags & kFlagLockToken) != 0) return std::make_shared<SyncObject>(std::move(files), record, access);
  if (AsksForAccess(access, Access::ModifyState) && !files.writable) {
    error = win::ERROR_ACCESS_DENIED;  // signalled through its record, which only its maker may write
    return nullptr;
  }
  ObjectState* mapped = Map(files.object.get(), files.writable);
  if (mapped == nullptr) {
    error = WinErrorFromErrno(errno);
    return nullptr;
  }
  return std::make_shared<SyncObject>(std::move(files), mapped, access);
}

// Gives a file the mode of the object's rights. Objects are made and rebuilt
// only in our own folder, whose object files are all ours.
bool ApplyMode(int fd, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return info.st_uid != ::geteuid() || ::fchmod(fd, mode) == 0;
}

// Other creators and removers of the name in our folder undo a look no more often than this.
constexpr int kTokenLooks = 8;

// The token file of a lock-token object. A new object's creator (`fresh`) makes
// it once the object file has the name (made before, it could be taken away by
// the remover of an object of the name that went meanwhile), in one step that
// fails when the name is taken, after removing whatever had it: a dead
// object's token, or an entry that is no object file of this folder. A
// rebuilt object keeps its token unless it stands in the way.
bool EnsureToken(int folder, const NamespaceRules& rules, const std::string& stem, const NamedObjectRequest& request,
                 std::uint32_t& error, bool fresh) {
  if ((request.create->flags & kFlagLockToken) == 0) return true;
  const mode_t token_mode = kTokenMode;
  const std::string name = TokenFileName(stem);
  for (int look = 0; look < kTokenLooks; ++look) {
    UniqueFd token(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    const bool found = token.valid() && ::fstat(token.get(), &info) == 0;
    if (found && !fresh && rules.IsObjectEntry(info)) {
      if (ApplyMode(token.get(), token_mode)) return true;
      error = WinErrorFromErrno(errno);
      return false;
    }
    if ((token.valid() || errno != ENOENT) && !ClearName(folder, name)) {
      error = WinErrorFromErrno(errno);
      return false;
    }
    token = UniqueFd(::openat(folder, name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              token_mode));
    if (token.valid()) {
      if (ApplyMode(token.get(), token_mode)) return true;
      error = WinErrorFromErrno(errno);
      return false;
    }
    if (errno != EEXIST) {
      error = WinErrorFromErrno(errno);
      return false;
    }
  }
  error = win::ERROR_SEM_TIMEOUT;
  return false;
}

// Writes the state of a new object into `file`.
bool WriteInitialState(int file, const NamedObjectRequest& request, std::uint32_t& error) {
  ObjectState initial = *request.create;
  initial.check = RecordCheck(initial);
  if (!ApplyMode(file, FileMode(request)) || ::ftruncate(file, sizeof(initial)) != 0 ||
      !WriteAll(file, &initial, sizeof(initial))) {
    error = WinErrorFromErrno(errno);
    return false;
  }
  return true;
}

// The handle of an object whose record this creator wrote. `rebuilt`: the
// record was a live object's damaged one, written anew from what this creator
// knows of it; the object itself (its holders, its token) stays.
std::shared_ptr<SyncObject> AdoptCreated(int folder, const std::string& stem, UniqueFd file,
                                         const NamedObjectRequest& request, std::uint32_t& error, bool rebuilt,
                                         bool shared) {
  NamedObjectFiles files;
  files.folder = UniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  files.object = std::move(file);
  files.stem = stem;
  files.writable = true;
  files.removable = true;  // only our own folder's objects are ever created
  // A live object's rebuilt record whose open could not share the lock yet
  // (another account that may write it held it alone) shares it when it can.
  files.shared = shared || ShareLiveness(files.object.get());
  auto object = Adopt(std::move(files), request.kind, Access::All, &*request.create, error);
  if (object == nullptr) return nullptr;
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

// Writes an object's state anew into the file that has its name (a damaged record).
std::shared_ptr<SyncObject> Reinitialise(int folder, const NamespaceRules& rules, const std::string& stem,
                                         UniqueFd file, const NamedObjectRequest& request, std::uint32_t& error,
                                         bool rebuilt, bool shared) {
  if (!EnsureToken(folder, rules, stem, request, error, false) || !WriteInitialState(file.get(), request, error)) {
    return nullptr;
  }
  return AdoptCreated(folder, stem, std::move(file), request, error, rebuilt, shared);
}

// Makes a new object under `stem`. Its record is written whole and held under a
// name of its own, then given the object's name in one step that fails when
// the name is taken: of two creators, the one that placed first made the
// object and the other (`retry`) opens it. No opener ever sees a record half
// written, and no other account's lock decides anything.
std::shared_ptr<SyncObject> Place(int folder, const NamespaceRules& rules, const std::string& stem,
                                  const NamedObjectRequest& request, std::uint32_t& error, bool& retry) {
  std::string temporary;
  UniqueFd file;
  for (int attempt = 0; attempt < 8 && !file.valid(); ++attempt) {
    temporary = UnusedName(".new");
    // Our own until held: another account that locked it first could fail the create.
    file = UniqueFd(::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid() && errno != EEXIST) break;
  }
  if (!file.valid()) {
    error = WinErrorFromErrno(errno);
    return nullptr;
  }
  // Held before it has the name, so that nobody finds the new object stale.
  bool written = ShareLiveness(file.get());
  if (!written) error = WinErrorFromErrno(errno);
  written = written && WriteInitialState(file.get(), request, error);
  const int placed = written ? ::linkat(folder, temporary.c_str(), folder, ObjectFileName(stem).c_str(), 0) : -1;
  const int place_errno = errno;
  ::unlinkat(folder, temporary.c_str(), 0);
  if (!written) return nullptr;
  if (placed != 0) {
    if (place_errno == EEXIST) {
      retry = true;
    } else {
      error = WinErrorFromErrno(place_errno);
    }
    return nullptr;
  }
  if (!EnsureToken(folder, rules, stem, request, error, true)) {
    RemoveObjectFiles(folder, stem);
    return nullptr;
  }
  auto object = AdoptCreated(folder, stem, std::move(file), request, error, false, true);
  if (object == nullptr) RemoveObjectFiles(folder, stem);
  return object;
}

// Whether the object file at `fd` outlives its holders (a sound record of a kept object).
bool IsKept(int fd) {
  ObjectState record{};
  return IsSound(fd, record) && (record.flags & kFlagKept) != 0;
}

// One look at the name: opens, creates or takes over the object, or asks for
// another look (`retry`) when a create or removal by another process came
// between two of its steps. A create only reaches here in our own folder
// (NamespaceRules::MayCreate).
// `asked`: what the caller's create asks for, also where it only opens.
std::shared_ptr<SyncObject> OpenOrCreate(int folder, const NamespaceRules& rules, const std::string& stem,
                                         const NamedObjectRequest& request, const ObjectState* asked,
                                         std::uint32_t& error, bool& retry) {
  const std::string file_name = ObjectFileName(stem);
  const bool creating = request.create.has_value();
  bool writable = false;
  UniqueFd file = OpenExisting(folder, file_name, writable);
  if (!file.valid()) {
    if (errno != ENOENT) {
      const int open_errno = errno;
      // A link or a folder under the name: its creator clears the name.
      struct stat entry {};
      if (creating && ::fstatat(folder, file_name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
          !rules.IsObjectEntry(entry) && ClearName(folder, file_name)) {
        retry = true;
        return nullptr;
      }
      error = WinErrorFromErrno(open_errno);
      return nullptr;
    }
    if (!creating) {
      error = win::ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    return Place(folder, rules, stem, request, error, retry);
  }

  if (struct stat info {}; ::fstat(file.get(), &info) != 0 || !rules.IsObjectEntry(info)) {
    // A pipe, or an entry the folder's owner did not make: never adopted. Its
    // creator clears it; only the entry just opened goes, another creator may
    // have put the object in its place meanwhile.
    if (!creating) {
      error = win::ERROR_ACCESS_DENIED;
      return nullptr;
    }
    if (NamesFile(folder, file_name, file.get()) && !ClearName(folder, file_name)) {
      error = WinErrorFromErrno(errno);
      return nullptr;
    }
    retry = true;
    return nullptr;
  }

  // A file open only for reading (one we may not write) is never ours to find
  // dead: its lock is held alone only through a descriptor open for writing.
  if (rules.MayRemove() && !IsKept(file.get()) && HoldLivenessAlone(file.get())) {
    // Nobody holds it: its last holder died, and the object is gone whatever
    // the file still says. Our lock keeps anyone else from taking it meanwhile.
    if (!NamesFile(folder, file_name, file.get()) || RemoveObjectFiles(folder, stem)) {
      retry = true;
      return nullptr;
    }
    error = WinErrorFromErrno(errno);
    return nullptr;
  }

  // Live, kept, or in a folder we only open (whose owner alone removes its
  // objects): once we share its lock, nobody removes it under us; a file that
  // lost its name meanwhile is no object any more.
  NamedObjectFiles files;
  files.folder = UniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  files.object = std::move(file);
  files.stem = stem;
  files.writable = writable;
  files.removable = rules.MayRemove();
  if (!ShareLock(folder, file_name, files, error, retry)) return nullptr;
  // A live object whose record was rewritten or cut: its creator knows what it
  // is and writes it anew, so the object serves again at once.
  if (ObjectState record{}; creating && writable && !IsSound(files.object.get(), record)) {
    return Reinitialise(folder, rules, stem, std::move(files.object), request, error, true, files.shared);
  }
  auto object = Adopt(std::move(files), request.kind, creating ? Access::All : request.access, asked, error);
  if (object == nullptr) return nullptr;
  error = creating ? win::ERROR_ALREADY_EXISTS : win::ERROR_SUCCESS;
  return object;
}

// Creates and removals by other processes that each undo this one's look at
// the name; far more than a busy system ever makes in a row.
constexpr int kLooksAtTheName = 1000;

// Why the file `name` is not one the set-up makes with `mode`: a second name
// elsewhere, or a mode others may write through. Empty when it is, or when
// there is no such file of ours (a creator makes it, or clears what is there).
std::string UnlikeEntry(int folder, const NamespaceRules& rules, const std::string& name, mode_t mode) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
  // What is no object file at all its creator clears on its own.
  if (!rules.IsObjectEntry(info)) return {};
  if (info.st_nlink != 1) return "it has " + std::to_string(info.st_nlink) + " links";
  if ((info.st_mode & 07777) != mode) {
    return (info.st_mode & 0022) != 0 ? "other accounts may write it" : "its mode is not the one it is made with";
  }
  return {};
}

// Why the object that has the name is not what the set-up makes for `request`.
std::string UnlikeRequest(int folder, const NamespaceRules& rules, const std::string& stem,
                          const NamedObjectRequest& request) {
  const ObjectState& asked = *request.create;
  const std::string file_name = ObjectFileName(stem);
  UniqueFd file(::openat(folder, file_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return {};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !rules.IsObjectEntry(info)) return {};
  ObjectState record{};
  if (!IsSound(file.get(), record)) return "its record is damaged";
  if (record.kind != asked.kind) {
    return record.kind == static_cast<std::uint32_t>(ObjectKind::Event) ? "it is an event" : "it is a semaphore";
  }
  if (record.flags != asked.flags) {
    if (((record.flags ^ asked.flags) & kFlagLockToken) != 0) {
      return (asked.flags & kFlagLockToken) != 0 ? "it is no lock" : "it is a lock";
    }
    if (((record.flags ^ asked.flags) & kFlagManualReset) != 0) {
      return (asked.flags & kFlagManualReset) != 0 ? "it is an auto-reset event" : "it is a manual-reset event";
    }
    // Asked for one that goes with its last holder: a kept one is not it.
    if ((asked.flags & kFlagKept) == 0) return (record.flags & kFlagKept) != 0 ? "it is kept" : "it has other flags";
    // A live object of a process of ours, made before the set-up ran: only
    // kept from now on, so that whoever holds it keeps excluding the others.
    ObjectState kept = record;
    kept.flags |= kFlagKept;
    kept.check = RecordCheck(kept);
    UniqueFd writer(::openat(folder, file_name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (record.flags != (asked.flags & ~kFlagKept) || !writer.valid() || !NamesFile(folder, file_name, writer.get()) ||
        ::pwrite(writer.get(), &kept.flags, sizeof(kept.flags), offsetof(ObjectState, flags)) != sizeof(kept.flags) ||
        ::pwrite(writer.get(), &kept.check, sizeof(kept.check), offsetof(ObjectState, check)) != sizeof(kept.check)) {
      return "it is not kept";
    }
  }
  if (record.maximum != asked.maximum) return "its maximum count is " + std::to_string(record.maximum);
  if (std::string why = UnlikeEntry(folder, rules, file_name, FileMode(request)); !why.empty()) return why;
  if ((asked.flags & kFlagLockToken) != 0) {
    if (std::string why = UnlikeEntry(folder, rules, TokenFileName(stem), kTokenMode); !why.empty()) {
      return "its token file: " + why;
    }
  }
  return {};
}

// Whether a lock's token file is there as its maker makes it.
bool TokenServes(int folder, const NamespaceRules& rules, const std::string& stem) {
  struct stat info {};
  const std::string name = TokenFileName(stem);
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && rules.IsObjectEntry(info) &&
         UnlikeEntry(folder, rules, name, kTokenMode).empty();
}

// Puts a new object of `request` under the name in one step, in place of the
// one there: whatever held the one before keeps it, every later opener finds
// the new one. A lock's token file stays when it serves, so that its holder
// still excludes every later taker; else a new one is put in its place the same way.
bool PlaceAnew(int folder, const NamespaceRules& rules, const std::string& stem, const NamedObjectRequest& request,
               std::uint32_t& error) {
  const auto replace = [&](const std::string& name, auto&& fill) {
    const std::string temporary = UnusedName(".new");
    UniqueFd file(::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const bool placed = file.valid() && fill(file.get()) &&
                        ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
    if (!placed) {
      if (error == 0) error = WinErrorFromErrno(errno);
      if (file.valid()) ::unlinkat(folder, temporary.c_str(), 0);
    }
    return placed;
  };
  error = 0;
  const bool token = (request.create->flags & kFlagLockToken) != 0 && !TokenServes(folder, rules, stem);
  if (token && !replace(TokenFileName(stem), [&](int fd) { return ApplyMode(fd, kTokenMode); })) return false;
  return replace(ObjectFileName(stem), [&](int fd) { return WriteInitialState(fd, request, error); });
}

// Looks at the name until a look opens, creates or fails. A create that
// replaces unlike objects first puts a new one in place of one that is not
// what it makes, and says in `remade` what that was.
std::shared_ptr<SyncObject> LookAtTheName(int folder, const NamespaceRules& rules, const std::string& stem,
                                          const NamedObjectRequest& request, const ObjectState* asked,
                                          std::uint32_t& error, std::string& remade) {
  for (int look = 0; look < kLooksAtTheName; ++look) {
    if (request.create && request.replace_unlike) {
      if (std::string why = UnlikeRequest(folder, rules, stem, request); !why.empty()) {
        if (!PlaceAnew(folder, rules, stem, request, error)) return nullptr;
        remade = std::move(why);
      }
    }
    bool retry = false;
    auto object = OpenOrCreate(folder, rules, stem, request, asked, error, retry);
    if (!retry) return object;
  }
  error = win::ERROR_SEM_TIMEOUT;
  return nullptr;
}

}  // namespace

bool IsSoundRecord(int fd, ObjectState& record) { return IsSound(fd, record); }

std::shared_ptr<SyncObject> MakeKeptObject(std::string_view utf8_name, const NamedObjectRequest& request,
                                           std::uint32_t& error, std::string& remade) {
  remade.clear();
  const std::optional<ObjectName> name = ParseObjectName(utf8_name);
  if (!name || !request.create) {
    error = !name ? win::ERROR_INVALID_NAME : win::ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  NamespaceRules rules;
  UniqueFd folder = OpenNamespace(name->global, rules, error);
  if (!folder.valid()) return nullptr;
  if (!rules.MayCreate()) {
    error = win::ERROR_ACCESS_DENIED;  // the folder's owner makes its objects
    return nullptr;
  }
  NamedObjectRequest replacing = request;
  replacing.replace_unlike = true;
  return LookAtTheName(folder.get(), rules, name->stem, replacing, &*request.create, error, remade);
}

std::shared_ptr<SyncObject> OpenNamedObject(std::string_view utf8_name, const NamedObjectRequest& request,
                                            std::uint32_t& error) {
  const std::optional<ObjectName> name = ParseObjectName(utf8_name);
  if (!name) {
    error = win::ERROR_INVALID_NAME;
    return nullptr;
  }
  NamespaceRules rules;
  UniqueFd folder = OpenNamespace(name->global, rules, error);
  if (!folder.valid()) return nullptr;
  // Where we may not make objects, a create opens the one the folder's owner
  // made, as a create of an existing object does: with every right.
  NamedObjectRequest effective = request;
  if (request.create && !rules.MayCreate()) {
    effective.create.reset();
    effective.access = Access::All;
  }
  std::string remade;
  auto object = LookAtTheName(folder.get(), rules, name->stem, effective,
                              request.create ? &*request.create : nullptr, error, remade);
  if (object != nullptr && request.create && !effective.create) error = win::ERROR_ALREADY_EXISTS;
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
