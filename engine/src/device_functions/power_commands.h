// The power timers and the clock of the scanner.
#pragma once

#include <cstdint>

#include "device_functions/device_function.h"
#include "platform/system/clock.h"

namespace pw::engine::device_functions {

// SEND of a timer in minutes (data type 0xA2 power saving, 0xA9 power off), big-endian.
bool SendTimerMinutes(const Device& device, std::uint8_t data_type, std::uint16_t minutes);

// SEND 0xA8 of `time`, on models with a clock; the others skip it (true, no transfer).
bool SendClock(const Device& device, const platform::SystemTime& time);

}  // namespace pw::engine::device_functions
