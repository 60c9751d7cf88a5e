// The power-timer and clock exports.
#include "device_functions/power_commands.h"
#include "platform/export.h"
#include "pw5150/device_functions.h"
#include "transport/data_types.h"

using namespace pw::engine;
using namespace pw::engine::device_functions;

// Sends the minutes as data type kPowerSaveTime through SendTimerMinutes; the frame's result is
// what RunDeviceFunction returns.
PW_EXPORT int PW_STDCALL SetPowerSaveTime(std::uint16_t minutes) {
  ExportFrame frame("SetPowerSaveTime");
  return RunDeviceFunction(
      frame, [&](const Device& device) { return SendTimerMinutes(device, data_type::kPowerSaveTime, minutes); });
}

PW_EXPORT int PW_STDCALL SetPowerSavingTime(std::uint16_t minutes) {
  ExportFrame frame("SetPowerSavingTime");
  // The same device value under its other name.
  const int result = SetPowerSaveTime(minutes);
  // SetPowerSaveTime ran its own frame, so on a 0 result this outer frame copies LastStatus and
  // LastError into its own pair, and its exit log and return value show the same failure.
  if (!result) frame.Fail({LastStatus(), LastError()});
  return frame.Finish();
}

// Same path as SetPowerSaveTime, with data type kPowerOffTime.
PW_EXPORT int PW_STDCALL SendPowerOffTime(std::uint16_t minutes) {
  ExportFrame frame("SendPowerOffTime");
  return RunDeviceFunction(
      frame, [&](const Device& device) { return SendTimerMinutes(device, data_type::kPowerOffTime, minutes); });
}

PW_EXPORT int PW_STDCALL SendDateTime() {
  ExportFrame frame("SendDateTime");
  // The local time is read inside the body, at the moment of sending, and not when the export is
  // entered.
  return RunDeviceFunction(frame, [](const Device& device) { return SendClock(device, pw::platform::GetLocalTime()); });
}
