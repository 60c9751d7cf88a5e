// The process-wide list of open devices, with the in-use flag that keeps one call at a time on a handle.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "lld/kel_base_lld.h"


namespace pw::lld {

// A handle is a number the list hands out once and never again in this
// process, so a handle kept after its close can never name a later device.
class DeviceList {
 public:
  // LockScannerClass: the object of an open handle, marked in use (0), or
  // 0x8003 (no such handle), 0x8008 (in use by another call).
  std::uint32_t LockScannerClass(void* handle, CKELBaseLLD** device);
  // UnlockScannerClass: 0, or 0x8003 when the object is not listed.
  std::uint32_t UnlockScannerClass(const CKELBaseLLD* device);
  // Appends an opened object; answers its new handle.
  void* Append(std::unique_ptr<CKELBaseLLD> device);
  // The close: CloseScanner, destruction and removal under the list's lock;
  // 0x8003 when the object is not listed. `now_empty` tells whether the list
  // became empty.
  std::uint32_t Close(CKELBaseLLD* device, bool* now_empty);
  // Process detach: every object releases its cross-process objects and the
  // entries go; the objects are handed to the caller, which at process exit
  // leaves them undestroyed (their destructors may wait on what the ending
  // process has already torn down).
  std::vector<std::unique_ptr<CKELBaseLLD>> DetachAll();
  std::size_t Count();

 private:
  struct Entry {
    std::uintptr_t handle;
    std::unique_ptr<CKELBaseLLD> device;
    bool in_use;
  };

  std::recursive_mutex lock_;
  std::list<Entry> entries_;
  std::uintptr_t last_handle_ = 0;
};

// g_lst_Devices of the process.
DeviceList& Devices();

}  // namespace pw::lld

namespace pw::lld {

// A device object held in use for one call: LockScannerClass at the start,
// UnlockScannerClass when the call ends however it ends.
class DeviceLease {
 public:
  explicit DeviceLease(void* handle) : result_(Devices().LockScannerClass(handle, &device_)) {}
  ~DeviceLease() {
    if (device_ != nullptr) Devices().UnlockScannerClass(device_);
  }
  DeviceLease(const DeviceLease&) = delete;
  DeviceLease& operator=(const DeviceLease&) = delete;

  std::uint32_t result() const { return result_; }
  CKELBaseLLD* get() const { return device_; }
  // The object was closed and destroyed by this call: nothing to unlock.
  void Forget() { device_ = nullptr; }

 private:
  CKELBaseLLD* device_ = nullptr;
  std::uint32_t result_;
};

}  // namespace pw::lld
