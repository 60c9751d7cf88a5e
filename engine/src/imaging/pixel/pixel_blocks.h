// Parameter blocks of the pixel stages, laid out as the model hands them to the chain.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::engine {

// Stages 4, 12, 15, 18 and 26: pixels per line only.
struct PixelCountBlock {
  std::uint32_t Pixel;
};
static_assert(sizeof(PixelCountBlock) == 4);

// Stages 5 "Color 24 to Gray 16" and 6 "Color 24 to Gray 8".
struct GrayWeightBlock {
  std::uint32_t Pixel;
  std::uint8_t reserved0[4];
  double CofficientR;
  double CofficientG;
  double CofficientB;
  std::uint8_t ColorFilter;  // 0 weighted, 1..3 one channel (red, green, blue)
  std::uint8_t reserved1[7];
};
static_assert(sizeof(GrayWeightBlock) == 40);
static_assert(offsetof(GrayWeightBlock, CofficientR) == 8);
static_assert(offsetof(GrayWeightBlock, CofficientG) == 16);
static_assert(offsetof(GrayWeightBlock, CofficientB) == 24);
static_assert(offsetof(GrayWeightBlock, ColorFilter) == 32);

// Stage 13 "Gray 8 to Lineart".
struct LineartBlock {
  std::uint32_t Pixel;
  std::uint8_t bThreshold;
  std::uint8_t reserved[3];
};
static_assert(sizeof(LineartBlock) == 8);
static_assert(offsetof(LineartBlock, bThreshold) == 4);

// Stage 14 "Gray 8 to Halftone".
struct HalftoneBlock {
  std::uint32_t Pixel;
  std::uint8_t blCustomHalftoneTable;
  std::uint8_t bTableIndex;
  std::uint8_t matrix[8][8];  // thresholds, row by row
  std::uint8_t reserved[2];
};
static_assert(sizeof(HalftoneBlock) == 72);
static_assert(offsetof(HalftoneBlock, bTableIndex) == 5);
static_assert(offsetof(HalftoneBlock, matrix) == 6);

// Stages 16 "R2 YCC to Color 24" and 29 "Bolt YCC422 to C24".
struct YccToColorBlock {
  std::uint32_t Pixel;
  std::uint8_t reserved0[4];
  double fYCCRPart;  // luma weights Kr, Kg, Kb
  double fYCCGPart;
  double fYCCBPart;
  std::uint8_t blApplyGamma;
  std::uint8_t gamma[3][256];  // red, green, blue
  std::uint8_t reserved1[263];
};
static_assert(sizeof(YccToColorBlock) == 1064);
static_assert(offsetof(YccToColorBlock, fYCCRPart) == 8);
static_assert(offsetof(YccToColorBlock, blApplyGamma) == 32);
static_assert(offsetof(YccToColorBlock, gamma) == 33);

// Stage 17 "Color 24 to R2 YCC".
struct ColorToYccBlock {
  std::uint32_t Pixel;
  std::uint8_t reserved[4];
  double fYCCRPart;
  double fYCCGPart;
  double fYCCBPart;
};
static_assert(sizeof(ColorToYccBlock) == 32);
static_assert(offsetof(ColorToYccBlock, fYCCBPart) == 24);

// Stage 28 "Software gamma".
struct SoftwareGammaBlock {
  std::uint32_t channels;  // bytes per pixel, 1 to 3
  std::uint32_t pixels;    // pixels per line
  std::uint8_t tables[3][256];
};
static_assert(sizeof(SoftwareGammaBlock) == 776);
static_assert(offsetof(SoftwareGammaBlock, tables) == 8);

// Stage 30 "Bolt YCC422 to TrueGray".
struct YccToGrayBlock {
  std::uint32_t Pixel;
  std::uint8_t blApplyGamma;
  std::uint8_t gamma[256];
  std::uint8_t reserved[3];
};
static_assert(sizeof(YccToGrayBlock) == 264);
static_assert(offsetof(YccToGrayBlock, gamma) == 5);

}  // namespace pw::engine
