// The process-wide list of open devices and its in-use flags.
#include "lld/device_list.h"

#include <new>

#include "lld/lld_errors.h"
#include "lld/lld_log_block.h"

namespace pw::lld {

DeviceList& Devices() {
  // Never destroyed: at process exit the list must not destroy the objects
  // that the detach left in it or handed out.
  alignas(DeviceList) static unsigned char storage[sizeof(DeviceList)];
  static DeviceList* const list = ::new (storage) DeviceList();
  return *list;
}

std::uint32_t DeviceList::LockScannerClass(void* handle, CKELBaseLLD** device) {
  *device = nullptr;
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
  return LLD_E_INVALID_HANDLE;
}

std::uint32_t DeviceList::UnlockScannerClass(const CKELBaseLLD* device) {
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
  const std::uintptr_t handle = ++last_handle_;
  entries_.push_back(Entry{handle, std::move(device), false});
  return reinterpret_cast<void*>(handle);
}

std::uint32_t DeviceList::Close(CKELBaseLLD* device, bool* now_empty) {
  std::lock_guard lock(lock_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->device.get() != device) continue;
    it->device->CloseScanner();
    entries_.erase(it);
    *now_empty = entries_.empty();
    return LLD_OK;
  }
  *now_empty = entries_.empty();
  return LLD_E_INVALID_HANDLE;
}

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
