// The calling thread's last error of the kernel-object layer (GetLastError's stand-in).
#pragma once

#include <cstdint>

namespace pw::platform::sync {

// Every call of this layer sets it: ERROR_SUCCESS on success, ERROR_ALREADY_EXISTS
// when a create opened an object that already existed, else the reason of the
// failure (codes of platform/win_error.h, plus the one below).
std::uint32_t LastError();
void SetLastError(std::uint32_t error);

// ReleaseSemaphore beyond the maximum count.
inline constexpr std::uint32_t kErrorTooManyPosts = 298;  // ERROR_TOO_MANY_POSTS
// Giving back a count-1 semaphore or lock-like event that this handle does not hold.
inline constexpr std::uint32_t kErrorNotOwner = 288;  // ERROR_NOT_OWNER

}  // namespace pw::platform::sync
