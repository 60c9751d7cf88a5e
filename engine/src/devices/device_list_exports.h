// The device-list exports, as the engine defines them (callers bind them by name).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "pw5150/device_list_entry.h"

// Mode 0: the attached scanners; mode 1: the supported models; other modes:
// null and 0. The array is the caller's until DestroyDeviceList. 0 when the
// array cannot be allocated.
PW_EXPORT int PW_STDCALL GetDeviceList(pw5150::DeviceListEntry** list, std::uint32_t* count, std::uint32_t mode);
PW_EXPORT int PW_STDCALL DestroyDeviceList(pw5150::DeviceListEntry* list);
// Picks the device that InitializeScanner opens, or switches to another attached one.
PW_EXPORT int PW_STDCALL SelectDevice(const char* address);
