// The button and panel exports: button information, button report, LED number.
#include <cstring>

#include "device_functions/device_function.h"
#include "device_functions/push_buttons.h"
#include "nvm/locked_transfer.h"
#include "platform/export.h"
#include "pw5150/device_functions.h"
#include "scan/scan_job_state.h"
#include "transport/data_types.h"

using namespace pw::engine;
using namespace pw::engine::device_functions;

namespace {
constexpr std::uint32_t kLedWriteSize = 8;
constexpr std::uint32_t kLedReadSize = 16;
// The LED number sits at byte 6 of the 16-byte reply.
constexpr std::size_t kLedNumberByte = 6;
}  // namespace

PW_EXPORT int PW_STDCALL InitialButton(pw5150::ButtonInfo* info) {
  ExportFrame frame("InitialButton");
  // A null info is refused before the device is touched.
  return RunDeviceFunction(frame, info, [&](const Device& device) { return ReadButtonInfo(device, *info); });
}

PW_EXPORT int PW_STDCALL ReadPushButton(pw5150::ButtonStatus* status) {
  ExportFrame frame("ReadPushButton");
  // A null status skips this branch, so RunDeviceFunction refuses it as a parameter error.
  if (status && Job().APJobWorking) {
    // The job owns the device: a poll during a scan reports no button.
    std::memset(status, 0, sizeof *status);
    return frame.Finish();
  }
  // The button report is given only the transport and takes no device access lock.
  return RunDeviceFunction(frame, status, [&](const Device& device) { return ReadButtonReport(device.io, *status); });
}

PW_EXPORT int PW_STDCALL SetLEDNumber(std::uint8_t number) {
  ExportFrame frame("SetLEDNumber");
  return RunDeviceFunction(frame, [&](const Device& device) {
    // The number goes in byte 0 and the other seven bytes are zero.
    std::uint8_t block[kLedWriteSize] = {number};
    return nvm::LockedSendOrRecord(device.io, block, kLedWriteSize, data_type::kLedNumberWrite, 0);
  });
}

PW_EXPORT int PW_STDCALL ReadLEDNumber(std::uint8_t* number) {
  ExportFrame frame("ReadLEDNumber");
  return RunDeviceFunction(frame, number, [&](const Device& device) {
    std::uint8_t reply[kLedReadSize] = {};
    // A failed read returns false before *number is written, so the caller's byte keeps its old
    // value.
    if (!nvm::LockedReadOrRecord(device.io, reply, kLedReadSize, data_type::kLedNumber,
                                 data_type::kDefaultQualifier)) {
      return false;
    }
    *number = reply[kLedNumberByte];
    return true;
  });
}
