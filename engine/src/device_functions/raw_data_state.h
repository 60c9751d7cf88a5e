// The raw-data mode and what the raw-data exports keep between calls.
//
// Process-wide and unguarded: callers serialise the raw-data and flash exports.
#pragma once

#include <array>
#include <cstdint>

#include "pw5150/device_functions.h"

namespace pw::engine::device_functions {

using RawDataCommand = std::array<std::uint8_t, pw5150::kRawDataCommandSize>;
using RawDataReply = std::array<std::uint8_t, pw5150::kRawDataReplySize>;

struct RawDataState {
  // On until SendRawDataControl sets it from the model; while on, shading and
  // flash go through the raw-data commands.
  bool raw_mode = true;
  pw5150::RawDataControl control{};
  // The last command block SendControlRawData sent (bytes 0..1 as on the wire)
  // and the device's reply to it (its five numbers in host order).
  RawDataCommand command{};
  RawDataReply reply{};
  // Where ShadingCalibration receives its reply in raw-data mode.
  RawDataReply shading_reply{};
};

RawDataState& RawData();

// Value 0 of a reply in host order: the pixels of one line.
std::uint16_t ReplyPixelCount(const RawDataReply& reply);

}  // namespace pw::engine::device_functions
