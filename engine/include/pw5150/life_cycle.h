// The engine's life cycle as callers bind it: driver start and end, device list and selection, scanner start and reset, information.
//
// A caller starts the driver, selects one device by its address, starts the
// scanner, and ends the driver when it is done. Each answers 1 on success and
// 0 on failure; GetLastStatusCode then tells why.
#pragma once

#include <cstdint>

#include "pw5150/calling_convention.h"
#include "pw5150/device_list_entry.h"

PW5150_API int PW5150_CALL InitializeDriver();
PW5150_API int PW5150_CALL InitializeScanner();
PW5150_API int PW5150_CALL TerminateDriver();
// TerminateDriver, InitializeDriver and InitializeScanner in turn; the argument is not read.
PW5150_API int PW5150_CALL ResetScanner(std::uint32_t unused);
// The attached scanners (mode kDeviceListAttached) or the supported models; the
// list is the engine's until DestroyDeviceList hands it back.
PW5150_API int PW5150_CALL GetDeviceList(pw5150::DeviceListEntry** list, std::uint32_t* count, std::uint32_t mode);
PW5150_API int PW5150_CALL DestroyDeviceList(pw5150::DeviceListEntry* list);
// address: "usb:0x%04X:0x%04X[:serial]" and the other forms of DeviceListEntry::address.
PW5150_API int PW5150_CALL SelectDevice(const char* address);
// What the engine would show in a window goes to its debug log: its information
// (attach count, build date; answers 1) or its supported models (answers 0).
PW5150_API int PW5150_CALL ShowInfo(void* owner, void* instance, char* unused1, int unused2);
PW5150_API int PW5150_CALL ShowSupportDevices(void* unused1, void* instance, char* unused2, int unused3);

namespace pw5150 {

using InitializeDriverFn = decltype(&::InitializeDriver);
using InitializeScannerFn = decltype(&::InitializeScanner);
using TerminateDriverFn = decltype(&::TerminateDriver);
using ResetScannerFn = decltype(&::ResetScanner);
using GetDeviceListFn = decltype(&::GetDeviceList);
using DestroyDeviceListFn = decltype(&::DestroyDeviceList);
using SelectDeviceFn = decltype(&::SelectDevice);
using ShowInfoFn = decltype(&::ShowInfo);
using ShowSupportDevicesFn = decltype(&::ShowSupportDevices);

}  // namespace pw5150
