// The push buttons: what the unit has (from INQUIRY) and the button report.
#pragma once

#include <cstdint>

#include "device_functions/device_function.h"
#include "pw5150/device_functions.h"

namespace pw::engine::device_functions {

inline constexpr std::uint32_t kButtonInquiryLength = 160;
inline constexpr std::uint32_t kButtonModePresent = 3;

// Fills `info` from a fresh INQUIRY: zero unless INQUIRY byte 50 has bit 6 set.
bool ReadButtonInfo(const Device& device, pw5150::ButtonInfo& info);
// The device's 8-byte report into bytes 0..7, zeros after; no access lock, so a
// poll never waits for another process's transfer.
bool ReadButtonReport(IoObject& io, pw5150::ButtonStatus& status);

}  // namespace pw::engine::device_functions
