// Futex calls without the private flag, so that they meet across processes.
#include "futex.h"

#include <atomic>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pw::platform::sync {

// SYS_futex takes the kernel's native timespec of this width.
static_assert(sizeof(decltype(timespec{}.tv_sec)) == sizeof(long));

void FutexWait(std::uint32_t* word, std::uint32_t expected,
               std::optional<std::chrono::milliseconds> timeout) {
  timespec relative{};
  timespec* limit = nullptr;
  if (timeout) {
    const auto ms = timeout->count() < 0 ? 0 : timeout->count();
    relative.tv_sec = static_cast<decltype(relative.tv_sec)>(ms / 1000);
    relative.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    limit = &relative;
  }
  ::syscall(SYS_futex, word, FUTEX_WAIT, expected, limit, nullptr, 0);
}

void FutexBumpAndWake(std::uint32_t* word) {
  std::atomic_ref<std::uint32_t>(*word).fetch_add(1, std::memory_order_seq_cst);
  ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace pw::platform::sync
