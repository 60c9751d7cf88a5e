// Counting semaphores, named (shared between processes and widths) or unnamed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/sync/waitable.h"

namespace pw::platform::sync {

struct SemaphoreOptions {
  std::int32_t initial_count = 0;
  std::int32_t maximum_count = 1;  // at least 1; 0 <= initial_count <= maximum_count
  SignalRights rights = SignalRights::Everyone;
  // Kept when its last handle closes (the set-up's shared objects); it goes
  // only when its name is cleared by its folder's owner.
  bool kept = false;
  // Made anew over an object unlike these options, as EventOptions::replace_unlike.
  bool replace_unlike = false;
};

// A named semaphore of maximum count 1 is a lock: the count taken belongs to the
// handle that took it, a process that dies (or a handle closed) while holding it
// gives it back, and only the holding handle can release it (else kErrorNotOwner).
// Created with initial count 0, the creating handle holds it.
class NamedSemaphore : public Waitable {
 public:
  NamedSemaphore() = default;

  // CreateSemaphore / OpenSemaphore, with the errors of NamedEvent's; a create
  // of a lock (maximum 1) fails with ERROR_INVALID_HANDLE on a semaphore that
  // is no lock, and one of a counting semaphore on a lock.
  // Bad counts: ERROR_INVALID_PARAMETER.
  static NamedSemaphore Create(std::u16string_view name, const SemaphoreOptions& options);
  static NamedSemaphore Create(std::string_view utf8_name, const SemaphoreOptions& options);
  static NamedSemaphore Open(std::u16string_view name, Access access = Access::All);
  static NamedSemaphore Open(std::string_view utf8_name, Access access = Access::All);

  // ReleaseSemaphore: adds `count` (> 0); the count before goes to
  // *previous_count when given. Beyond the maximum: false, kErrorTooManyPosts,
  // nothing changes.
  bool Release(std::int32_t count = 1, std::int32_t* previous_count = nullptr) const;

 private:
  using Waitable::Waitable;
};

}  // namespace pw::platform::sync
