// ScannerAbilityEx and ScannerAbility: the scanner's capabilities as the ability exports fill them.
//
// Both records are byte-packed and hold no pointers, so they have the same size
// and layout in the 32-bit and the 64-bit build. Lengths are in 1/300 inch,
// resolutions in dots per inch, numbers in host order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

#pragma pack(push, 1)
// With pack(1) there is no padding, so every offset is the plain sum of the field sizes before it.
// Multi-byte fields such as ScannerCapability3 at 133 must be copied out, not read through an
// aligned pointer.
struct ScannerAbilityEx {
  char Vendor[8];
  // reserved0 fills bytes 8 to 11, so Model begins at 12 (8 + 4).
  std::uint8_t reserved0[4];
  char Model[20];
  char FirmwareVersion[8];
  char PortType[12];
  char PortAddress[8];
  // HalftonePatterns takes bytes 60 to 67, so ScannerCapability begins at 68 and
  // DriverFunctionSupport at 72.
  std::uint8_t HalftonePatterns[8];
  std::uint32_t ScannerCapability;
  std::uint32_t DriverFunctionSupport;
  // reserved1 fills bytes 76 to 79, so FlatbedMaxWidth lands at 80.
  std::uint8_t reserved1[4];
  std::uint16_t FlatbedMaxWidth;
  std::uint16_t FlatbedMaxLength;
  std::uint16_t ADFMaxWidth;
  std::uint16_t ADFMaxLength;  // 0xFFFF: no limit
  std::uint16_t OpticalRes;
  std::uint16_t MaxGrayXRes;
  std::uint16_t MaxGrayYRes;
  std::uint16_t MaxColorXRes;
  std::uint16_t MaxColorYRes;
  std::uint16_t ImageType;
  std::uint16_t ScanMethod;
  // ScanMethod ends at 101, so reserved2 fills 102 and 103 and ChannelsPerPixel begins at 104.
  std::uint8_t reserved2[2];
  std::uint8_t ChannelsPerPixel;
  std::uint8_t BitsPerChannel;
  std::uint8_t HalftoneNum;
  std::uint8_t ErrorDiffusionNum;
  std::uint8_t LineartPixelBound;
  std::uint8_t GrayPixelBound;
  std::uint8_t ColorPixelBound;
  std::uint8_t HalftonePixelBound;
  std::uint8_t ErrorDiffusionPixelBound;
  // The ten one-byte fields occupy bytes 104 to 113, so ScannerCapability2 follows at 114.
  std::uint8_t Gray4bitsPixelBound;
  std::uint32_t ScannerCapability2;
  std::uint32_t DriverFunctionSupport2;
  std::uint16_t TransparencyMaxWidth;
  std::uint16_t TransparencyMaxLength;
  std::uint16_t InquiryWord75;
  std::uint8_t InquiryByte92;
  // InquiryByte92 sits at 128 and reserved3 takes 129 and 130, which places InquiryByte129 at 131
  // and ConcernAreaCount at 132.
  std::uint8_t reserved3[2];
  std::uint8_t InquiryByte129;
  std::uint8_t ConcernAreaCount;
  std::uint32_t ScannerCapability3;  // unaligned
  std::uint8_t InquiryByte153;
  std::uint8_t InquiryByte154;
  // ScannerCapability3 covers bytes 133 to 136, and the two inquiry bytes take 137 and 138.
  // reserved4 then fills 139 to 141, giving the total of 142.
  std::uint8_t reserved4[3];
};

// The legacy record is 44 bytes. Model takes bytes 0 to 7 and FirmwareVersion 8 to 11, and the
// three resolutions cover 12 to 17, so ModeFlags falls at 18.
struct ScannerAbility {
  char Model[8];  // may lack its NUL when it comes from the NVM formal name
  char FirmwareVersion[4];
  std::uint16_t OpticalRes;
  std::uint16_t MaxColorXRes;
  std::uint16_t MaxColorYRes;
  std::uint8_t ModeFlags;
  std::uint8_t Constant1;  // always 1
  // Constant1 sits at 19, so ImageType is at 20 and ScanSourceFlags at 21, and the four sizes
  // start at 22.
  std::uint8_t ImageType;
  std::uint8_t ScanSourceFlags;
  std::uint16_t FlatbedMaxWidth;
  std::uint16_t FlatbedMaxLength;
  std::uint16_t ADFMaxWidth;
  std::uint16_t ADFMaxLength;
  // ADFMaxLength ends at 29, so reserved0 at 30 places HalftoneNum at 31 and ThresholdFlag at 32.
  std::uint8_t reserved0;
  std::uint8_t HalftoneNum;
  std::uint8_t ThresholdFlag;  // 0 when the device lacks INQUIRY byte 50 bit 3, else 1
  std::uint8_t ThresholdFlag2;  // the same value
  std::uint16_t TransparencyMaxWidth;
  std::uint16_t TransparencyMaxLength;
  // TransparencyMaxLength ends at 37, so the six reserved bytes fill 38 to 43 and close the record
  // at 44.
  std::uint8_t reserved1[6];
};
#pragma pack(pop)

// These asserts stop the build if a field, its type's width or the packing changes an offset
// callers rely on. Any edit to the records above must keep every listed number.
static_assert(sizeof(ScannerAbilityEx) == 142);
static_assert(offsetof(ScannerAbilityEx, Model) == 12);
static_assert(offsetof(ScannerAbilityEx, FirmwareVersion) == 32);
static_assert(offsetof(ScannerAbilityEx, PortType) == 40);
static_assert(offsetof(ScannerAbilityEx, PortAddress) == 52);
static_assert(offsetof(ScannerAbilityEx, HalftonePatterns) == 60);
static_assert(offsetof(ScannerAbilityEx, ScannerCapability) == 68);
static_assert(offsetof(ScannerAbilityEx, DriverFunctionSupport) == 72);
static_assert(offsetof(ScannerAbilityEx, FlatbedMaxWidth) == 80);
static_assert(offsetof(ScannerAbilityEx, OpticalRes) == 88);
static_assert(offsetof(ScannerAbilityEx, MaxColorYRes) == 96);
static_assert(offsetof(ScannerAbilityEx, ImageType) == 98);
static_assert(offsetof(ScannerAbilityEx, ScanMethod) == 100);
static_assert(offsetof(ScannerAbilityEx, ChannelsPerPixel) == 104);
static_assert(offsetof(ScannerAbilityEx, Gray4bitsPixelBound) == 113);
static_assert(offsetof(ScannerAbilityEx, ScannerCapability2) == 114);
static_assert(offsetof(ScannerAbilityEx, DriverFunctionSupport2) == 118);
static_assert(offsetof(ScannerAbilityEx, TransparencyMaxWidth) == 122);
static_assert(offsetof(ScannerAbilityEx, InquiryWord75) == 126);
static_assert(offsetof(ScannerAbilityEx, InquiryByte92) == 128);
static_assert(offsetof(ScannerAbilityEx, InquiryByte129) == 131);
static_assert(offsetof(ScannerAbilityEx, ConcernAreaCount) == 132);
static_assert(offsetof(ScannerAbilityEx, ScannerCapability3) == 133);
static_assert(offsetof(ScannerAbilityEx, InquiryByte153) == 137);
static_assert(offsetof(ScannerAbilityEx, InquiryByte154) == 138);

static_assert(sizeof(ScannerAbility) == 44);
static_assert(offsetof(ScannerAbility, FirmwareVersion) == 8);
static_assert(offsetof(ScannerAbility, OpticalRes) == 12);
static_assert(offsetof(ScannerAbility, ModeFlags) == 18);
static_assert(offsetof(ScannerAbility, ImageType) == 20);
static_assert(offsetof(ScannerAbility, ScanSourceFlags) == 21);
static_assert(offsetof(ScannerAbility, FlatbedMaxWidth) == 22);
static_assert(offsetof(ScannerAbility, ADFMaxLength) == 28);
static_assert(offsetof(ScannerAbility, HalftoneNum) == 31);
static_assert(offsetof(ScannerAbility, ThresholdFlag) == 32);
static_assert(offsetof(ScannerAbility, TransparencyMaxWidth) == 34);
static_assert(offsetof(ScannerAbility, TransparencyMaxLength) == 36);

}  // namespace pw5150

// The ability exports, as callers bind them by name. The unit argument is a
// byte in a full argument slot; units above 7 fail with 151/2005.
PW5150_API int PW5150_CALL GetScannerAbility(pw5150::ScannerAbility* record);
// Because unit is a std::uint8_t, a caller's int value of 256 is converted to 0 before the export
// sees it.
PW5150_API int PW5150_CALL GetLogicalScannerAbility(pw5150::ScannerAbility* record, std::uint8_t unit);
PW5150_API int PW5150_CALL GetScannerAbilityEx(pw5150::ScannerAbilityEx* record);
// A failed call returns 0, and its error is then read through GetScannerStatusEx. With no scanner
// open, a call for unit 0 yields 2004.
PW5150_API int PW5150_CALL GetLogicalScannerAbilityEx(pw5150::ScannerAbilityEx* record, std::uint8_t unit);

namespace pw5150 {

using GetScannerAbilityFn = decltype(&::GetScannerAbility);
using GetLogicalScannerAbilityFn = decltype(&::GetLogicalScannerAbility);
using GetScannerAbilityExFn = decltype(&::GetScannerAbilityEx);
using GetLogicalScannerAbilityExFn = decltype(&::GetLogicalScannerAbilityEx);

}  // namespace pw5150
