// The scan-to, learning-status, infrared and ultrasonic transfer exports.
#include <cstring>

#include "device_functions/device_function.h"
#include "device_functions/scan_to_commands.h"
#include "nvm/locked_transfer.h"
#include "platform/export.h"
#include "pw5150/device_functions.h"
#include "transport/data_types.h"

using namespace pw::engine;
using namespace pw::engine::device_functions;

namespace {
// Qualifier for the learning-status and infrared-erase transfers.
constexpr std::uint16_t kPlainQualifier = 0;
// EraseIRBaseValue sends this many zero bytes.
constexpr std::uint32_t kEraseBlockSize = 8;
}  // namespace

// The command buffer must hold kScanToTestCommandSize bytes; on a model without the scan-to test
// it is left as the caller gave it.
PW_EXPORT int PW_STDCALL ScanToTestCommand(void* command) {
  ExportFrame frame("ScanToTestCommand");
  return RunDeviceFunction(frame, command, [&](const Device& device) {
    return ReadScanToCommand(device, static_cast<std::uint8_t*>(command));
  });
}

PW_EXPORT int PW_STDCALL ReadScanToTestData(std::uint32_t size, void* buffer) {
  ExportFrame frame("ReadScanToTestData");
  return RunDeviceFunction(frame, buffer, [&](const Device& device) {
    return ReadScanToData(device, size, static_cast<std::uint8_t*>(buffer));
  });
}

// Reads the caller's size of learning status with qualifier 0; the bytes are not swapped.
PW_EXPORT int PW_STDCALL ReadLearningStatus(std::uint32_t size, void* buffer) {
  ExportFrame frame("ReadLearningStatus");
  return RunDeviceFunction(frame, buffer, [&](const Device& device) {
    return nvm::LockedReadOrRecord(device.io, static_cast<std::uint8_t*>(buffer), size, data_type::kLearningStatus,
                                   kPlainQualifier);
  });
}

// The send counterpart of ReadLearningStatus, with the same data type and qualifier.
PW_EXPORT int PW_STDCALL SendLearningStatus(std::uint32_t size, const void* data) {
  ExportFrame frame("SendLearningStatus");
  return RunDeviceFunction(frame, data, [&](const Device& device) {
    return nvm::LockedSendOrRecord(device.io, static_cast<const std::uint8_t*>(data), size,
                                   data_type::kLearningStatus, kPlainQualifier);
  });
}

PW_EXPORT int PW_STDCALL EraseIRBaseValue() {
  ExportFrame frame("EraseIRBaseValue");
  return RunDeviceFunction(frame, [](const Device& device) {
    // The erase is a send of zero bytes to kEraseInfraredBase; the body needs no caller data.
    const std::uint8_t zeros[kEraseBlockSize] = {};
    return nvm::LockedSendOrRecord(device.io, zeros, kEraseBlockSize, data_type::kEraseInfraredBase,
                                   kPlainQualifier);
  });
}

PW_EXPORT int PW_STDCALL ReadUltraSonicRawData(void* buffer, std::uint32_t size) {
  ExportFrame frame("ReadUltraSonicRawData");
  // The buffer is zeroed before any device check, so a failed or refused read still leaves zeros.
  if (buffer) std::memset(buffer, 0, size);
  return RunDeviceFunction(frame, buffer, [&](const Device& device) {
    // This read uses kDefaultQualifier, not kPlainQualifier like the other transfers in this file.
    return nvm::LockedReadOrRecord(device.io, static_cast<std::uint8_t*>(buffer), size, data_type::kUltrasonicRaw,
                                   data_type::kDefaultQualifier);
  });
}
