// The process-wide list of open devices and its in-use flags.
#include "lld/device_list.h"

#include <new>

#include "lld/lld_errors.h"
#include "lld/lld_log_block.h"
#include "support/log/api_logger.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

// Placement new into static storage means the list's destructor never runs at exit.
DeviceList& Devices() {
  // Never destroyed: at process exit the list must not destroy the objects
  // that the detach left in it or handed out.
  alignas(DeviceList) static unsigned char storage[sizeof(DeviceList)];
  static DeviceList* const list = ::new (storage) DeviceList();
  return *list;
}

// The in-use flag is tested and set under the list's lock, so a second caller on the same handle
// gets LLD_E_IN_USE immediately instead of waiting.
std::uint32_t DeviceList::LockScannerClass(void* handle, CKELBaseLLD** device) {
  *device = nullptr;
  support::CFuncTraceHolder trace(support::ApiLogBlock(), "LockScannerClass");
  if (trace) {
    trace->TraceMsg("pvDevHandle = 0x%lX, pLLD = 0x%lX", reinterpret_cast<unsigned long>(handle),
                    reinterpret_cast<unsigned long>(*device));
  }
  // Append hands out handles from 1 upward, so a null handle can never be listed.
  if (handle == nullptr) {
    ApiLogError("LockScannerClass failed because pvDevHandle or  g_lst_Devices is empty= NULL");
    return LLD_E_INVALID_HANDLE;
  }
  const auto wanted = reinterpret_cast<std::uintptr_t>(handle);
  std::lock_guard lock(lock_);
  for (Entry& entry : entries_) {
    if (entry.handle != wanted) continue;
    if (entry.in_use) {
      ApiLogError("LockScannerClass failed because device is used by other program");
      return LLD_E_IN_USE;
    }
    entry.in_use = true;
    *device = entry.device.get();
    return LLD_OK;
  }
  // The handle was closed or never handed out.
  return LLD_E_INVALID_HANDLE;
}

// Entries are found by object pointer, not by handle, so the lease needs only the object to unlock
// it.
std::uint32_t DeviceList::UnlockScannerClass(const CKELBaseLLD* device) {
  support::CFuncTraceHolder trace(support::ApiLogBlock(), "UnlockScannerClass");
  if (trace) trace->TraceMsg("pLLD = 0x%lX", reinterpret_cast<unsigned long>(device));
  std::lock_guard lock(lock_);
  for (Entry& entry : entries_) {
    if (entry.device.get() == device) {
      entry.in_use = false;
      return LLD_OK;
    }
  }
  ApiLogError("UnlockScannerClass failed because pLLD is not in the g_lst_Devices");
  return LLD_E_INVALID_HANDLE;
}

void* DeviceList::Append(std::unique_ptr<CKELBaseLLD> device) {
  std::lock_guard lock(lock_);
  // The counter is pre-incremented from 0, so the first handle is 1, the second 2, and no value is
  // handed out twice.
  const std::uintptr_t handle = ++last_handle_;
  entries_.push_back(Entry{handle, std::move(device), false});
  return reinterpret_cast<void*>(handle);
}

// The entry is removed under the lock, so no later LockScannerClass can find the handle. now_empty
// is computed under that same lock and is set even when the object was not listed.
std::uint32_t DeviceList::Close(CKELBaseLLD* device, bool* now_empty) {
  std::unique_ptr<CKELBaseLLD> closing;
  {
    std::lock_guard lock(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->device.get() != device) continue;
      closing = std::move(it->device);
      entries_.erase(it);
      break;
    }
    *now_empty = entries_.empty();
  }
  if (!closing) return LLD_E_INVALID_HANDLE;
  // The close may wait for a calibration worker inside the engine: other
  // handles go on meanwhile, and the object is destroyed outside the lock.
  closing->CloseScanner();
  // The object is destroyed outside the lock, right after its CloseScanner.
  closing.reset();
  return LLD_OK;
}

// Each object releases its cross-process objects under the lock before being moved out, and the
// list is empty on return.
std::vector<std::unique_ptr<CKELBaseLLD>> DeviceList::DetachAll() {
  std::lock_guard lock(lock_);
  std::vector<std::unique_ptr<CKELBaseLLD>> detached;
  for (Entry& entry : entries_) {
    entry.device->ReleaseAtProcessDetach();
    detached.push_back(std::move(entry.device));
  }
  entries_.clear();
  return detached;
}

std::size_t DeviceList::Count() {
  std::lock_guard lock(lock_);
  return entries_.size();
}

}  // namespace pw::lld
