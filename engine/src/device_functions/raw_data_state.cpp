// The process's raw-data state.
#include "device_functions/raw_data_state.h"

#include <cstring>

namespace pw::engine::device_functions {

// A function-local static, built on the first call; every raw-data caller shares it.
RawDataState& RawData() {
  static RawDataState state;
  return state;
}

std::uint16_t ReplyPixelCount(const RawDataReply& reply) {
  std::uint16_t pixels = 0;
  // Reads the first two bytes, which SendControlRawDataTo has already turned into host order.
  std::memcpy(&pixels, reply.data(), sizeof pixels);
  return pixels;
}

}  // namespace pw::engine::device_functions
