// The lamp exports: status read and the three lamp commands.
//
// They answer 1 even when the device did not take the command, as callers poll
// the outcome with GetScannerStatus / GetScannerStatusEx afterwards.
#include <cstdint>

#include "device_functions/device_function.h"
#include "devices/engine_devices.h"
#include "nvm/locked_transfer.h"
#include "platform/export.h"
#include "pw5150/device_functions.h"
#include "transport/data_types.h"

using namespace pw::engine;
using namespace pw::engine::device_functions;

namespace {

// The lamp command byte the device takes.
constexpr std::uint8_t kLampOff = 0;
constexpr std::uint8_t kLampOn = 1;
constexpr std::uint8_t kLampDim = 5;

// The lamp functions answer 1 whatever happens: a failure only leaves its pair
// for GetScannerStatus / GetScannerStatusEx.
template <typename Body>
int RunKeepingSuccess(ExportFrame& frame, Body&& body) {
  IoObject* io = CurrentTransport();
  const CScanner* model = CurrentModel();
  if (!io || !model) {
    SetStatusPair(kPairNotConnected);
  } else {
    std::forward<Body>(body)(Device{*io, *model});
  }
  frame.Finish();
  return 1;
}

int SendLampCommand(const char* name, std::uint8_t command) {
  ExportFrame frame(name);
  return RunKeepingSuccess(frame, [&](const Device& device) {
    return nvm::LockedSendOrRecord(device.io, &command, 1, data_type::kLamp, 0);
  });
}

}  // namespace

PW_EXPORT int PW_STDCALL GetLightStatus(std::uint8_t* status) {
  ExportFrame frame("GetLightStatus");
  if (!status) {
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  return RunKeepingSuccess(frame, [&](const Device& device) {
    return nvm::LockedReadOrRecord(device.io, status, 1, data_type::kLamp, data_type::kDefaultQualifier);
  });
}

PW_EXPORT int PW_STDCALL LampOn() { return SendLampCommand("LampOn", kLampOn); }
PW_EXPORT int PW_STDCALL LampOff() { return SendLampCommand("LampOff", kLampOff); }
PW_EXPORT int PW_STDCALL LampDim() { return SendLampCommand("LampDim", kLampDim); }
