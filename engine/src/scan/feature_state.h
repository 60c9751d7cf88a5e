// The optional-hardware data that the feature exports store and the I/O thread sends with the next scan.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pw::engine {

inline constexpr std::size_t kConvolutionFilterSize = 13;  // byte 0: set; 12 bytes of 4-bit coefficients
inline constexpr std::size_t kImprinterFlagsSize = 32;

struct ImprinterState {
  // Byte 0: an imprint is set; 1: texts; 2: graphic; 3: DateMode; 4: the date mode was tested.
  std::array<std::uint8_t, kImprinterFlagsSize> ImprinterFlags{};
  std::vector<std::uint8_t> text_block;
  std::vector<std::uint8_t> graphic_block;
  std::vector<std::uint8_t> date_block;
  // Kept big-endian, as they are sent.
  std::uint32_t TextParam0 = 0;
  std::uint32_t TextParam1 = 0;
  std::uint32_t TextParam2 = 0;
  std::uint32_t GraphicParam = 0;
  std::uint32_t DateParam = 0;
};

struct FeatureState {
  std::array<std::uint8_t, kConvolutionFilterSize> ConvolutionFilter{};
  ImprinterState imprinter;
};

}  // namespace pw::engine
