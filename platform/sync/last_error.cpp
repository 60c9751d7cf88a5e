// The thread's last error of the kernel-object layer.
#include "platform/sync/last_error.h"

namespace pw::platform::sync {

namespace {
thread_local std::uint32_t g_last_error = 0;
}  // namespace

std::uint32_t LastError() { return g_last_error; }
void SetLastError(std::uint32_t error) { g_last_error = error; }

}  // namespace pw::platform::sync
