// Parameter blocks of the geometry stages, laid out as the model hands them to the chain.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::engine::geometry {

// Stages 19 "Bilinear Scale", 20 "Nearest Scale" and 21 "High Quality Scale up".
struct ScaleBlock {
  std::uint32_t dwSrcWidth;          // pixels
  std::uint32_t dwSrcLength;         // lines
  std::uint32_t dwDestWidth;
  std::uint32_t dwDestLength;
  std::uint32_t dwYRateFraction[2];  // numerator, denominator
  std::uint8_t blColor;              // 3 bytes per pixel, else 1
  std::uint8_t blYByRate;
  std::uint8_t reserved[2];
};
static_assert(sizeof(ScaleBlock) == 28);
static_assert(offsetof(ScaleBlock, dwDestLength) == 12);
static_assert(offsetof(ScaleBlock, dwYRateFraction) == 16);
static_assert(offsetof(ScaleBlock, blColor) == 24);
static_assert(offsetof(ScaleBlock, blYByRate) == 25);

// Stage 22 "Cut Image".
struct CutImageBlock {
  std::uint8_t blColor;
  std::uint8_t blOneBit;  // lines of one bit per pixel
  std::uint8_t blDelayCutTop;
  std::uint8_t reserved;
  std::uint32_t Pixel;
  std::uint32_t dwCutLeft;
  std::uint32_t dwCutRight;
  std::uint32_t dwCutTop;
};
static_assert(sizeof(CutImageBlock) == 20);
static_assert(offsetof(CutImageBlock, blDelayCutTop) == 2);
static_assert(offsetof(CutImageBlock, Pixel) == 4);
static_assert(offsetof(CutImageBlock, dwCutTop) == 16);

// Stage 23 "Line Difference": skips of red, green and blue.
struct LineDifferenceBlock {
  std::uint32_t Pixel;
  std::uint32_t dwSkipLines[3];
};
static_assert(sizeof(LineDifferenceBlock) == 16);
static_assert(offsetof(LineDifferenceBlock, dwSkipLines) == 4);

// Stage 31 "Bolt Cis Pack".
struct BoltCisPackBlock {
  std::uint32_t dwResolution;
  std::uint32_t dwPixelSize;  // bytes per pixel
  std::uint32_t dwLeft;
  std::uint32_t dwPixels;
  std::uint8_t blReverse;
  std::uint8_t reserved[11];
};
static_assert(sizeof(BoltCisPackBlock) == 28);
static_assert(offsetof(BoltCisPackBlock, dwPixels) == 12);
static_assert(offsetof(BoltCisPackBlock, blReverse) == 16);

// Stage 32 "LS7200 RGB Cis Pack".
struct Ls7200CisPackBlock {
  std::uint32_t dwPixelsPerSection;
  std::uint32_t dwBytesPerPixel;
  std::uint32_t dwLeft;
  std::uint32_t dwPixels;
  std::uint8_t blReverse;
  std::uint8_t blNotReorderSection;
  std::uint8_t blNotCutUnUsedPixels;
  std::uint8_t bCutSection[4][2];  // left, right of sections 0..3
  std::uint8_t bSectionOrder[4];
  std::uint8_t reserved;
};
static_assert(sizeof(Ls7200CisPackBlock) == 32);
static_assert(offsetof(Ls7200CisPackBlock, blReverse) == 16);
static_assert(offsetof(Ls7200CisPackBlock, bCutSection) == 19);
static_assert(offsetof(Ls7200CisPackBlock, bSectionOrder) == 27);

// Stage 33 "Horizontal Mirror".
struct HorizontalMirrorBlock {
  std::uint32_t dwPixelPerLine;
  std::uint32_t dwBytePerPixel;
};
static_assert(sizeof(HorizontalMirrorBlock) == 8);

// Stage 34 "Left Right Padding".
struct LeftRightPaddingBlock {
  std::uint32_t dwSourceBytesPerLine;
  std::uint32_t dwLeftPaddingBytes;
  std::uint32_t dwRightPaddingBytes;
  std::uint8_t bPaddingValue;
  std::uint8_t reserved[3];
};
static_assert(sizeof(LeftRightPaddingBlock) == 16);
static_assert(offsetof(LeftRightPaddingBlock, bPaddingValue) == 12);

// Stage 0xFFFE "No Processing": the pixel count is carried but not read.
struct NoProcessingBlock {
  std::uint32_t Pixel;
};
static_assert(sizeof(NoProcessingBlock) == 4);

}  // namespace pw::engine::geometry
