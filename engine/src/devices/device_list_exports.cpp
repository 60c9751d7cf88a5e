// The exports GetDeviceList, DestroyDeviceList and SelectDevice.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "debug_log/debug_log.h"
#include "devices/engine_devices.h"
#include "platform/export.h"
#include "pw5150/device_list_entry.h"
#include "pw5150/life_cycle.h"

using pw::engine::LogMessage;

PW_EXPORT int PW_STDCALL GetDeviceList(pw5150::DeviceListEntry** list, std::uint32_t* count, std::uint32_t mode) {
  // Callable before InitializeDriver: then the log runs for this call only.
  const bool own_log = !pw::engine::IsDebugLogStarted();
  if (own_log) pw::engine::StartDebugLog();
  LogMessage(1, "=> GetDeviceList ");
  int result = 0;
  if (list && count) {
    result = pw::engine::ExportDeviceList(mode, list, count) ? 1 : 0;
  } else {
    if (list) *list = nullptr;
    if (count) *count = 0;
    LogMessage(1, "GetDeviceList: no place for the list or its count");
  }
  LogMessage(1, "<= GetDeviceList ret=%d", result);
  if (own_log) pw::engine::StopDebugLog();
  return result;
}

PW_EXPORT int PW_STDCALL DestroyDeviceList(pw5150::DeviceListEntry* list) {
  std::free(list);
  return 1;
}

PW_EXPORT int PW_STDCALL SelectDevice(const char* address) {
  // The address comes from the caller: only what an address can hold is logged.
  const int shown = address ? static_cast<int>(strnlen(address, pw5150::kDeviceAddressMaxLength)) : 0;
  LogMessage(1, "=> SelectDevice  Name=%.*s", shown, address ? address : "");
  const int result = pw::engine::SelectDeviceByAddress(address) ? 1 : 0;
  LogMessage(1, "<= SelectDevice ret=%d", result);
  return result;
}
