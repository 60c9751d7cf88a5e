// The records a caller gives the scan job: ScanParameter (one scan) and BatchScanParameter (page caching).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw5150 {

// Byte-packed, host (little-endian) order, no pointers: the same in both widths.
// Lengths in 1/300 inch, resolutions in dots per inch.
#pragma pack(push, 1)
struct ScanParameter {
  std::uint16_t Left;
  std::uint16_t Top;
  std::uint16_t Width;
  std::uint16_t Length;        // low 16 bits; high 16 in HiWordLength
  std::uint16_t PixelNum;
  std::uint16_t LineNum;       // low 16 bits; high 16 in HiWordLineNum; both 0xFFFF: length unknown
  std::uint8_t ScanMode;       // 0 line art, 1 halftone, 2 gray, 3/4 colour, 6 YCC, 7..10 colour JPEG, 11 gray JPEG
  std::uint8_t ScanMethod;     // 0 flatbed, 1 feeder front, 4 feeder duplex, 5 feeder rear
  std::uint8_t BitPerPixel;
  std::uint8_t ScanSpeed;
  std::int8_t Contrast;
  std::int8_t Brightness;
  std::uint8_t HTPatternNo;
  std::uint8_t Highlight;
  std::uint8_t Shadow;
  std::uint8_t ColorFilter;    // 0 none, 1 red, 2 green, 3 blue
  std::uint8_t Invert;
  std::uint8_t IntelligentMultiFeedStyle;
  std::uint16_t ExtScanParam;
  std::uint16_t RExposure;
  std::uint16_t GExposure;
  std::uint16_t BExposure;
  std::uint16_t XRes;
  std::uint16_t YRes;
  std::uint16_t RGain;
  std::uint16_t GGain;
  std::uint16_t BGain;
  std::int16_t lensPosition;
  std::uint8_t byBackgroundLines;
  std::uint8_t byPagesThisJob;
  std::uint8_t CompressionArgument;
  std::uint16_t HiWordLength;
  std::uint16_t HiWordLineNum;
  std::uint8_t UltraSonicIntension;
  std::uint32_t ExtScanParam2;
  std::uint8_t reserved[6];
  std::uint8_t EnableBatchScan;
  std::uint16_t wPaperLength;
  std::uint16_t ExtIndex;
  std::uint16_t ExtSize;
};

struct BatchScanParameter {
  std::uint32_t dwReferencePageCount;         // pages to cache ahead
  std::uint32_t dwMaximumCachePage;           // page cap of the first pipe
  std::uint32_t dwMaximumCacheSize;           // bytes of pipe memory
  std::uint32_t dwMaximumCacheSizeHighDWORD;
  std::uint8_t reserved[16];                  // copied, not read
};
#pragma pack(pop)

static_assert(sizeof(ScanParameter) == 69);
static_assert(offsetof(ScanParameter, PixelNum) == 8);
static_assert(offsetof(ScanParameter, ScanMode) == 12);
static_assert(offsetof(ScanParameter, ExtScanParam) == 24);
static_assert(offsetof(ScanParameter, XRes) == 32);
static_assert(offsetof(ScanParameter, lensPosition) == 42);
static_assert(offsetof(ScanParameter, byBackgroundLines) == 44);
static_assert(offsetof(ScanParameter, HiWordLength) == 47);
static_assert(offsetof(ScanParameter, HiWordLineNum) == 49);
static_assert(offsetof(ScanParameter, UltraSonicIntension) == 51);
static_assert(offsetof(ScanParameter, ExtScanParam2) == 52);
static_assert(offsetof(ScanParameter, EnableBatchScan) == 62);
static_assert(offsetof(ScanParameter, wPaperLength) == 63);
static_assert(offsetof(ScanParameter, ExtSize) == 67);
static_assert(sizeof(BatchScanParameter) == 32);
static_assert(offsetof(BatchScanParameter, dwMaximumCacheSizeHighDWORD) == 12);

// ScanMethod: where the sheet is read.
inline constexpr std::uint8_t kScanMethodFlatbed = 0;
inline constexpr std::uint8_t kScanMethodFeederFront = 1;
inline constexpr std::uint8_t kScanMethodFeederDuplex = 4;
inline constexpr std::uint8_t kScanMethodFeederRear = 5;

// ScanMode: how the image is coded.
inline constexpr std::uint8_t kScanModeLineArt = 0;
inline constexpr std::uint8_t kScanModeHalftone = 1;
inline constexpr std::uint8_t kScanModeGray = 2;
inline constexpr std::uint8_t kScanModeYcc = 6;
inline constexpr std::uint8_t kScanModeFirstJpeg = 7;  // 7..10 colour JPEG
inline constexpr std::uint8_t kScanModeLastJpeg = 11;  // gray JPEG

// ExtScanParam bits the engine reads.
inline constexpr std::uint16_t kExtStopOnMultifeed = 0x0008;
inline constexpr std::uint16_t kExtUltrasonicAreas = 0x0010;
inline constexpr std::uint16_t kExtContinueOnMultifeed = 0x0400;
inline constexpr std::uint16_t kExtTransferBothSides = 0x0800;
inline constexpr std::uint16_t kExtContinuousScan = 0x2000;
inline constexpr std::uint16_t kExtPreview = 0x4000;
// ExtScanParam2 bits the job reads.
inline constexpr std::uint32_t kExt2SkewForwarding = 1u << 26;
inline constexpr std::uint32_t kExt2ContinueOnSkew = 1u << 27;

// LineNum and HiWordLineNum both 0xFFFF: the page length is not known.
inline constexpr std::uint16_t kUnknownLineWord = 0xFFFF;

}  // namespace pw5150
