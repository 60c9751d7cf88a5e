// The lock that shows an object file alive: every live handle shares it, and whoever holds it alone finds the object dead.
#pragma once

#include <cstdint>

namespace pw::platform::sync {

// The lock is a record lock of the open file (fcntl F_OFD_*) over the whole
// file. The kernel lets a descriptor hold it alone only when open for writing,
// so an account that may only read an object file may keep it alive (a handle
// of its own would) but never make it look dead, nor keep its holders from
// sharing it. File locks (flock) neither take nor free it: a lock token's file
// lock is another lock.

// An open waits no longer than this for the lock.
inline constexpr std::uint32_t kFileLockLimitMs = 5000;

// A remover or taker-over holds the lock alone only for the few calls it takes
// to unlink or rewrite the file: past this, the one holding alone a file other
// accounts may write is one of them, keeping the object alive.
inline constexpr std::uint32_t kRemoverLockMs = 50;

// Shares the lock at `fd` unless it is held alone; false with errno otherwise
// (EAGAIN while it is held so).
bool ShareLiveness(int fd);

// ShareLiveness retried until `limit_ms` has passed; false with `error` set when it was not obtained.
bool ShareLivenessBounded(int fd, std::uint32_t& error, std::uint32_t limit_ms);

// Holds the lock alone when nobody else holds it, turning a share of `fd` into
// it in one step (a share kept when it fails). False with errno otherwise:
// EAGAIN while anyone holds it, EBADF when `fd` is not open for writing, which never may.
bool HoldLivenessAlone(int fd);

// Whether an account other than ours may write the file at `fd` in `folder`,
// and so hold its lock alone for as long as it likes.
bool OthersMayHoldAlone(int folder, int fd);

}  // namespace pw::platform::sync
