// The lock count of this module, for DllCanUnloadNow.
#include "platform/com/module_lock.h"

#include <atomic>

namespace pw::platform::com {

namespace {
std::atomic<LONG> g_locks{0};
}  // namespace

void ModuleLock() noexcept { g_locks.fetch_add(1, std::memory_order_relaxed); }

void ModuleUnlock() noexcept { g_locks.fetch_sub(1, std::memory_order_acq_rel); }

LONG ModuleLockCount() noexcept { return g_locks.load(std::memory_order_acquire); }

HRESULT CanUnloadModule() noexcept { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

}  // namespace pw::platform::com
