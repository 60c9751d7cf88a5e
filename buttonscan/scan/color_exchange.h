// The in-place exchange of the first and third sample of every pixel: the source's red-green-blue lines become blue-green-red.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::qppw5150 {

// `lines` whole lines of `width_bytes` each; 24-bit pixels (8-bit samples) or,
// with `wide`, 48-bit pixels (16-bit samples). Bytes past the last whole pixel
// of a line (its padding) stay.
void ExchangeRedBlue(std::uint8_t* data, std::uint32_t lines, std::uint32_t width_bytes, bool wide);

}  // namespace pw::qppw5150
