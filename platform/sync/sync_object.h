// The state behind an event or semaphore handle: heap memory or a shared object file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "object_state.h"
#include "platform/sync/waitable.h"
#include "platform/unique_fd.h"

namespace pw::platform::sync {

// The files of one named object as one handle holds them: the folder, the object
// file (mapped, and sharing its liveness lock so that others see the object alive).
struct NamedObjectFiles {
  UniqueFd folder;
  UniqueFd object;  // shares the liveness lock (liveness_lock.h) while this handle lives
  std::string stem;
  bool writable = false;  // the object file is open (and mapped) for writing
  // Our own folder's object (NamespaceRules::MayRemove): its last handle removes it.
  bool removable = false;
  // The liveness lock is shared. Not yet when another account that may write
  // the file held the lock alone at the open: the object was alive through
  // it, and the handle takes its share as soon as it can.
  bool shared = true;
};

class SyncObject {
 public:
  // An unnamed object: the state lives in this process only.
  explicit SyncObject(const ObjectState& initial);
  // A named object whose record is mapped at `mapped` (length sizeof(ObjectState)).
  SyncObject(NamedObjectFiles files, ObjectState* mapped, Access access);
  // A named lock-token object: its file lock is all it shares; `record` is what
  // its file said when opened.
  SyncObject(NamedObjectFiles files, const ObjectState& record, Access access);
  ~SyncObject();
  SyncObject(const SyncObject&) = delete;
  SyncObject& operator=(const SyncObject&) = delete;

  ObjectKind kind() const { return static_cast<ObjectKind>(kind_); }
  bool manual_reset() const { return (flags_ & kFlagManualReset) != 0; }
  bool uses_lock_token() const { return (flags_ & kFlagLockToken) != 0; }
  bool may(Access access) const;

  // The futex word that every change of the object bumps.
  std::uint32_t* sequence_word() const { return &state_->sequence; }
  std::uint32_t LoadSequence() const;
  // Whether this process may bump the word (its mapping is writable).
  bool can_bump() const { return writable_ || own_state_ != nullptr; }
  // A holder that dies gives a lock token back without bumping the word, so its
  // waiters must look again now and then.
  bool needs_polling() const { return uses_lock_token(); }

  enum class TakeResult { Taken, Busy, Failed };
  // Takes the object when it is signalled (an auto-reset event is reset, a
  // semaphore count taken, a manual-reset event left as it is).
  TakeResult TryTake(std::uint32_t& error);
  // Gives back what the last TryTake took (a wait-all that could not finish).
  void UndoTake();

  // Takes the share of the liveness lock that the open could not take yet;
  // whether the handle holds it now. Every wait and signal asks it.
  bool ShareWhenFree();

  bool SetEvent(std::uint32_t& error);
  bool ResetEvent(std::uint32_t& error);
  bool ReleaseSemaphore(std::int32_t count, std::int32_t* previous, std::uint32_t& error);

 private:
  bool TryTakeToken(std::uint32_t& error);
  bool GiveBackToken();  // false when this handle holds none
  void Bump();
  void RemoveIfLast();

  ObjectState* state_ = nullptr;
  // What the object is, read once: the shared record may be cut or rewritten
  // by any account that may signal the object.
  std::uint32_t kind_ = 0;
  std::uint32_t flags_ = 0;
  std::uint32_t maximum_ = 0;
  std::unique_ptr<ObjectState> own_state_;  // unnamed objects and lock tokens
  NamedObjectFiles files_;
  bool named_ = false;
  std::atomic<bool> shared_{true};
  std::mutex share_mutex_;
  bool writable_ = true;
  Access access_ = Access::All;
  std::mutex tokens_mutex_;
  std::vector<UniqueFd> tokens_;  // lock tokens this handle holds, latest last
};

}  // namespace pw::platform::sync
