// Where the fields the engine reads lie in a scanner's INQUIRY data.
#pragma once

#include <cstddef>

namespace pw::engine::inquiry {

// Texts, blank-padded.
inline constexpr std::size_t kVendor = 8;            // 8 bytes
inline constexpr std::size_t kModel = 16;            // 16 bytes
inline constexpr std::size_t kFirmwareVersion = 32;  // 4 bytes

inline constexpr std::size_t kImageTypes = 36;           // bits 0x70: the image types
inline constexpr std::size_t kBaseResolution = 38;       // in hundreds of dpi
inline constexpr std::size_t kResolutionFlags = 39;      // 0x20: the four maximum words below are valid
inline constexpr std::size_t kMaxGrayXRes = 40;          // big-endian words from here on
inline constexpr std::size_t kMaxGrayYRes = 42;
inline constexpr std::size_t kMaxColorXRes = 44;
inline constexpr std::size_t kMaxColorYRes = 46;
inline constexpr std::size_t kWindowFeatures = 50;       // 0x08: the device thresholds itself
inline constexpr std::size_t kWithdrawnByte = 53;        // cleared by kFeatures94 bit 7

// The pixel alignment of each mode.
inline constexpr std::size_t kColorPixelBound = 54;
inline constexpr std::size_t kGrayPixelBound = 55;
inline constexpr std::size_t kGray4bitsPixelBound = 56;
inline constexpr std::size_t kLineartPixelBound = 57;
inline constexpr std::size_t kHalftonePixelBound = 58;
inline constexpr std::size_t kErrorDiffusionPixelBound = 59;

inline constexpr std::size_t kChannelsPerPixel = 60;
inline constexpr std::size_t kBitsPerChannel = 61;
inline constexpr std::size_t kScanSources = 62;          // 0x80 flatbed, 0x08 transparency, 0x64 feeder
inline constexpr std::size_t kHalftoneCount = 63;
inline constexpr std::size_t kErrorDiffusionCount = 64;
inline constexpr std::size_t kHalftonePatterns = 65;     // 8 bytes

inline constexpr std::size_t kWord75 = 75;
inline constexpr std::size_t kTransparencyMaxWidth = 77;
inline constexpr std::size_t kTransparencyMaxLength = 79;
inline constexpr std::size_t kFlatbedMaxWidth = 81;
inline constexpr std::size_t kFlatbedMaxLength = 83;
inline constexpr std::size_t kAdfMaxWidth = 85;
inline constexpr std::size_t kAdfMaxLength = 87;         // 0xFFFF: unlimited
inline constexpr std::size_t kOpticalResolution = 89;
inline constexpr std::size_t kImageProcessor = 91;       // 7 and 8 diffuse in the driver
inline constexpr std::size_t kButtonSlots = 92;

inline constexpr std::size_t kFeatures94 = 94;           // 0x80: byte 53 is withdrawn
inline constexpr std::size_t kFeatures95 = 95;
inline constexpr std::size_t kAccessoryFlags = 96;
inline constexpr std::size_t kColorFeatures = 128;       // 0x80 continuous, 0x40 YCC
inline constexpr std::size_t kByte129 = 129;
inline constexpr std::size_t kByte153 = 153;
inline constexpr std::size_t kByte154 = 154;
inline constexpr std::size_t kScanMethodFlags = 155;
inline constexpr std::size_t kDuplexFeatures = 156;

}  // namespace pw::engine::inquiry
