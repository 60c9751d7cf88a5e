// Taking, signalling and releasing an event or semaphore, in memory or shared.
#include "sync_object.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include "futex.h"
#include "liveness_lock.h"
#include "mapped_record.h"
#include "object_folder.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "errno_map.h"

namespace pw::platform::sync {

namespace {

std::atomic_ref<std::uint32_t> Word(std::uint32_t& word) { return std::atomic_ref<std::uint32_t>(word); }

}  // namespace

SyncObject::SyncObject(const ObjectState& initial)
    : own_state_(std::make_unique<ObjectState>(initial)) {
  state_ = own_state_.get();
  state_->flags &= ~kFlagLockToken;  // nobody outside this process can die holding it
  kind_ = state_->kind;
  flags_ = state_->flags;
  maximum_ = state_->maximum;
}

SyncObject::SyncObject(NamedObjectFiles files, ObjectState* mapped, Access access)
    : state_(mapped), kind_(mapped->kind), flags_(mapped->flags), maximum_(mapped->maximum),
      files_(std::move(files)), named_(true), access_(access) {
  writable_ = files_.writable;
  shared_ = files_.shared;
}

SyncObject::SyncObject(NamedObjectFiles files, const ObjectState& record, Access access)
    : own_state_(std::make_unique<ObjectState>(record)), files_(std::move(files)), named_(true), access_(access) {
  state_ = own_state_.get();
  kind_ = record.kind;
  flags_ = record.flags;
  maximum_ = record.maximum;
  writable_ = files_.writable;
  shared_ = files_.shared;
}

SyncObject::~SyncObject() {
  if (!named_) return;
  {
    std::lock_guard<std::mutex> guard(tokens_mutex_);
    // Closing a handle that holds the lock gives it back, as the holder's death would.
    const bool held = !tokens_.empty();
    tokens_.clear();
    if (held) Bump();
  }
  if (!own_state_) UnmapGuarded(state_, sizeof(ObjectState));
  RemoveIfLast();
}

void SyncObject::RemoveIfLast() {
  // The last holder holds the liveness lock alone, turned from its share in
  // one step. Another file may have the name by now (a create that replaces
  // unlike objects put it there, or the object was found dead while this
  // handle did not share the lock yet): only a file that still has it is
  // removed. A holder that cannot remove it (a descriptor open only for
  // reading never holds the lock alone) leaves it to the next create or open,
  // which finds it stale.
  const std::string file_name = ObjectFileName(files_.stem);
  // A kept object stays for the next user; one in a folder we only open is its owner's to remove.
  if (!files_.removable || (flags_ & kFlagKept) != 0) {
    files_.object.reset();
    return;
  }
  if (HoldLivenessAlone(files_.object.get()) &&
      NamesFile(files_.folder.get(), file_name, files_.object.get())) {
    RemoveObjectFiles(files_.folder.get(), files_.stem);
  }
  files_.object.reset();
}

bool SyncObject::ShareWhenFree() {
  if (!named_ || shared_.load(std::memory_order_relaxed)) return true;
  std::lock_guard<std::mutex> guard(share_mutex_);
  if (!shared_ && ShareLiveness(files_.object.get())) shared_ = true;
  return shared_;
}

bool SyncObject::may(Access access) const {
  return (static_cast<std::uint32_t>(access_) & static_cast<std::uint32_t>(access)) ==
         static_cast<std::uint32_t>(access);
}

std::uint32_t SyncObject::LoadSequence() const {
  return Word(state_->sequence).load(std::memory_order_seq_cst);
}

void SyncObject::Bump() {
  // A record of this process's own (unnamed, or a lock token's copy) wakes only
  // this process's waiters; the others look again every poll interval.
  if (writable_ || own_state_) FutexBumpAndWake(&state_->sequence);
}

bool SyncObject::TryTakeToken(std::uint32_t& error) {
  UniqueFd token(::openat(files_.folder.get(), TokenFileName(files_.stem).c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!token.valid()) {
    // A new object's token follows its object file by a moment: not there yet,
    // the object is not free yet.
    if (errno != ENOENT) error = WinErrorFromErrno(errno);
    return false;
  }
  // Each take opens the file anew: flock excludes other open files, also in this process.
  if (::flock(token.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) error = WinErrorFromErrno(errno);
    return false;
  }
  std::lock_guard<std::mutex> guard(tokens_mutex_);
  tokens_.push_back(std::move(token));
  return true;
}

bool SyncObject::GiveBackToken() {
  {
    std::lock_guard<std::mutex> guard(tokens_mutex_);
    if (tokens_.empty()) return false;
    tokens_.pop_back();
  }
  Bump();
  return true;
}

SyncObject::TakeResult SyncObject::TryTake(std::uint32_t& error) {
  if (uses_lock_token()) {
    error = 0;
    if (TryTakeToken(error)) return TakeResult::Taken;
    return error == 0 ? TakeResult::Busy : TakeResult::Failed;
  }
  auto value = Word(state_->value);
  std::uint32_t current = value.load();
  if (kind() == ObjectKind::Event && manual_reset()) {
    return current != 0 ? TakeResult::Taken : TakeResult::Busy;
  }
  while (current != 0) {
    if (!writable_) {
      error = win::ERROR_ACCESS_DENIED;
      return TakeResult::Failed;
    }
    const std::uint32_t next = kind() == ObjectKind::Event ? 0 : current - 1;
    if (value.compare_exchange_weak(current, next)) return TakeResult::Taken;
  }
  return TakeResult::Busy;
}

void SyncObject::UndoTake() {
  if (uses_lock_token()) {
    GiveBackToken();
    return;
  }
  if (kind() == ObjectKind::Event) {
    if (!manual_reset()) {
      Word(state_->value).store(1);
      Bump();
    }
    return;
  }
  Word(state_->value).fetch_add(1);
  Bump();
}

bool SyncObject::SetEvent(std::uint32_t& error) {
  ShareWhenFree();
  if (kind() != ObjectKind::Event || !may(Access::ModifyState)) {
    error = kind() != ObjectKind::Event ? win::ERROR_INVALID_HANDLE : win::ERROR_ACCESS_DENIED;
    return false;
  }
  // A lock token is given back through the handle's own lock, not its record.
  if (!writable_ && !uses_lock_token()) {
    error = win::ERROR_ACCESS_DENIED;
    return false;
  }
  if (uses_lock_token()) {
    if (GiveBackToken()) return true;
    // Not ours: setting a free lock changes nothing; one that another holds we cannot give back.
    // Whatever the caller put in `error` must not pass for the reason.
    error = 0;
    if (TryTakeToken(error)) {
      GiveBackToken();
      return true;
    }
    if (error == 0) error = kErrorNotOwner;
    return false;
  }
  Word(state_->value).store(1);
  Bump();
  return true;
}

bool SyncObject::ResetEvent(std::uint32_t& error) {
  ShareWhenFree();
  if (kind() != ObjectKind::Event || !may(Access::ModifyState)) {
    error = kind() != ObjectKind::Event ? win::ERROR_INVALID_HANDLE : win::ERROR_ACCESS_DENIED;
    return false;
  }
  if (!writable_ && !uses_lock_token()) {
    error = win::ERROR_ACCESS_DENIED;
    return false;
  }
  if (uses_lock_token()) {
    {
      std::lock_guard<std::mutex> guard(tokens_mutex_);
      if (!tokens_.empty()) return true;
    }
    // Free: this handle takes it; held elsewhere: it is already clear.
    error = 0;
    TryTakeToken(error);
    return error == 0;
  }
  Word(state_->value).store(0);
  return true;
}

bool SyncObject::ReleaseSemaphore(std::int32_t count, std::int32_t* previous, std::uint32_t& error) {
  ShareWhenFree();
  if (kind() != ObjectKind::Semaphore) {
    error = win::ERROR_INVALID_HANDLE;
    return false;
  }
  if (!may(Access::ModifyState) || (!writable_ && !uses_lock_token())) {
    error = win::ERROR_ACCESS_DENIED;
    return false;
  }
  if (count <= 0) {
    error = win::ERROR_INVALID_PARAMETER;
    return false;
  }
  if (uses_lock_token()) {
    if (count == 1 && GiveBackToken()) {
      if (previous != nullptr) *previous = 0;
      return true;
    }
    error = 0;
    if (TryTakeToken(error)) {  // free: the count is already at its maximum
      GiveBackToken();
      error = kErrorTooManyPosts;
      return false;
    }
    if (error == 0) error = count == 1 ? kErrorNotOwner : kErrorTooManyPosts;
    return false;
  }
  auto value = Word(state_->value);
  std::uint32_t current = value.load();
  do {
    if (static_cast<std::uint64_t>(current) + static_cast<std::uint64_t>(count) > maximum_) {
      error = kErrorTooManyPosts;
      return false;
    }
  } while (!value.compare_exchange_weak(current, current + static_cast<std::uint32_t>(count)));
  if (previous != nullptr) *previous = static_cast<std::int32_t>(current);
  Bump();
  return true;
}

}  // namespace pw::platform::sync
