// The raw-data and flash exports.
#include <cstring>

#include "debug_log/debug_log.h"
#include "device_functions/device_function.h"
#include "device_functions/flash_data.h"
#include "device_functions/raw_data.h"
#include "device_functions/raw_data_state.h"
#include "devices/engine_devices.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "platform/export.h"
#include "pw5150/device_functions.h"

using namespace pw::engine;
using namespace pw::engine::device_functions;

// Takes no frame and no lock, and does no device transfer. A null control records the parameter
// pair; with no model, the not-connected pair. Both cases return 0.
PW_EXPORT int PW_STDCALL SendRawDataControl(const pw5150::RawDataControl* control) {
  LogMessage(1, "=> SendRawDataControl");
  int result = 1;
  const CScanner* model = CurrentModel();
  if (!control) {
    SetStatusPair(kPairParameter);
    result = 0;
  } else if (!model) {
    SetStatusPair(kPairNotConnected);
    result = 0;
  } else {
    // The control is stored for later ShadingCalibration calls, and raw_mode then follows the
    // model's capability.
    RawData().control = *control;
    RawData().raw_mode = model->HasCapability(kCapabilityRawDataMode);
  }
  LogMessage(1, "<= SendRawDataControl");
  return result;
}

// Builds its blocks from the control last stored by SendRawDataControl; only the mode comes from
// the caller.
PW_EXPORT int PW_STDCALL ShadingCalibration(std::uint8_t mode) {
  ExportFrame frame("ShadingCalibration");
  return RunDeviceFunction(frame, [&](const Device& device) { return RunShadingCalibration(device.io, mode); });
}

PW_EXPORT int PW_STDCALL ReadFlashRAMInfo(pw5150::FlashRAMInfo* info) {
  ExportFrame frame("ReadFlashRAMInfo");
  // A null info skips this branch and falls through to RunDeviceFunction with that null pointer.
  if (info && RawData().raw_mode) {
    // Raw-data mode answers from what the engine keeps, without the device.
    FillRawModeFlashInfo(*info);
    return frame.Finish();
  }
  return RunDeviceFunction(frame, info, [&](const Device& device) { return ReadFlashInfo(device.io, *info); });
}

// The third argument is ignored; only buffer and size reach ReadFlashData.
PW_EXPORT int PW_STDCALL ReadFlashRAMData(void* buffer, std::uint32_t size, std::uint32_t /*unused*/) {
  ExportFrame frame("ReadFlashRAMData");
  return RunDeviceFunction(frame, buffer, [&](const Device& device) {
    return ReadFlashData(device, static_cast<std::uint8_t*>(buffer), size);
  });
}

PW_EXPORT int PW_STDCALL WriteFlashRAMData(const void* data, std::uint32_t length, std::uint8_t type) {
  ExportFrame frame("WriteFlashRAMData");
  return RunDeviceFunction(frame, data, [&](const Device& device) {
    return WriteFlashData(device.io, static_cast<const std::uint8_t*>(data), length, type);
  });
}

PW_EXPORT int PW_STDCALL SendControlRawData(const void* block, void* reply) {
  ExportFrame frame("SendControlRawData");
  // Both buffers are needed; one check for the pair.
  const void* both = (block && reply) ? block : nullptr;
  return RunDeviceFunction(frame, both, [&](const Device& device) {
    return SendControlRawDataTo(device.io, static_cast<const std::uint8_t*>(block),
                                static_cast<std::uint8_t*>(reply));
  });
}

// Whether planes are packed depends on the block last sent by SendControlRawData.
PW_EXPORT int PW_STDCALL ReadRawData(void* buffer, std::uint32_t size) {
  ExportFrame frame("ReadRawData");
  return RunDeviceFunction(frame, buffer, [&](const Device& device) {
    return ReadRawDataInto(device.io, static_cast<std::uint8_t*>(buffer), size);
  });
}
