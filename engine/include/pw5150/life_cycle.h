// The engine's life cycle as callers bind it: driver start and end, device list and selection, scanner start.
//
// A caller starts the driver, selects one device by its address, starts the
// scanner, and ends the driver when it is done. Each answers 1 on success and
// 0 on failure; GetLastStatusCode then tells why.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/device_list_entry.h"

namespace pw5150 {

using InitializeDriverFn = int(PW_STDCALL*)();
using InitializeScannerFn = int(PW_STDCALL*)();
using TerminateDriverFn = int(PW_STDCALL*)();
// The attached scanners (mode kDeviceListAttached) or the supported models; the
// list is the engine's until DestroyDeviceList hands it back.
using GetDeviceListFn = int(PW_STDCALL*)(DeviceListEntry** list, std::uint32_t* count, std::uint32_t mode);
using DestroyDeviceListFn = int(PW_STDCALL*)(DeviceListEntry* list);
// address: "usb:0x%04X:0x%04X[:serial]" and the other forms of DeviceListEntry::address.
using SelectDeviceFn = int(PW_STDCALL*)(const char* address);

}  // namespace pw5150
