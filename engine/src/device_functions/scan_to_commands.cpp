// Scan-to test transfers.
#include "device_functions/scan_to_commands.h"

#include "debug_log/debug_log.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "nvm/locked_transfer.h"
#include "nvm/wire_fields.h"
#include "pw5150/device_functions.h"
#include "transport/data_types.h"

namespace pw::engine::device_functions {

namespace {

// Without the capability it logs and returns false; the callers then answer true without any
// transfer.
bool AnswersScanToTest(const Device& device) {
  if (device.model.HasCapability(kCapabilityScanToTest)) return true;
  LogMessage(1, "Current scanner can not receieve ScanToTest. Skip this command.");
  return false;
}

// The scan-to requests share data types with the clock (0xA8) and the power-off timer (0xA9), read with qualifier 0.
constexpr std::uint16_t kScanToQualifier = 0;

}  // namespace

// Reads kScanToTestCommandSize bytes of data type kDateTime with qualifier 0, then turns the first
// 4-byte number into host order.
bool ReadScanToCommand(const Device& device, std::uint8_t* command) {
  // A skipped model reports success and leaves the command buffer untouched.
  if (!AnswersScanToTest(device)) return true;
  if (!nvm::LockedReadOrRecord(device.io, command, pw5150::kScanToTestCommandSize, data_type::kDateTime,
                               kScanToQualifier)) {
    return false;
  }
  const nvm::WireField first[] = {{0, 4}};
  nvm::SwapWireFields(command, first);
  return true;
}

// The caller's size is read from data type kPowerOffTime; unlike ReadScanToCommand, nothing is
// swapped.
bool ReadScanToData(const Device& device, std::uint32_t size, std::uint8_t* buffer) {
  if (!AnswersScanToTest(device)) return true;
  return nvm::LockedReadOrRecord(device.io, buffer, size, data_type::kPowerOffTime, kScanToQualifier);
}

}  // namespace pw::engine::device_functions
