// Power timers and clock transfers.
#include "device_functions/power_commands.h"

#include "debug_log/debug_log.h"
#include "device_functions/date_time_block.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "nvm/locked_transfer.h"
#include "transport/data_types.h"

namespace pw::engine::device_functions {

// The minutes are sent high byte first with qualifier 0; for example, 300 (0x012C) goes as 01 2C.
bool SendTimerMinutes(const Device& device, std::uint8_t data_type, std::uint16_t minutes) {
  const std::uint8_t wire[2] = {static_cast<std::uint8_t>(minutes >> 8), static_cast<std::uint8_t>(minutes)};
  return nvm::LockedSendOrRecord(device.io, wire, sizeof wire, data_type, 0);
}

bool SendClock(const Device& device, const platform::SystemTime& time) {
  // The skip is logged at level 1 and takes no lock, so a missing clock does not count as a
  // failure.
  if (!device.model.HasCapability(kCapabilityDateTime)) {
    LogMessage(1, "Current scanner can not receieve SendDateTime. Skip this command.");
    return true;
  }
  // The 9-byte block is sent whole with qualifier 0.
  const DateTimeBlock block = BuildDateTimeBlock(time);
  return nvm::LockedSendOrRecord(device.io, block.data(), static_cast<std::uint32_t>(block.size()),
                                 data_type::kDateTime, 0);
}

}  // namespace pw::engine::device_functions
