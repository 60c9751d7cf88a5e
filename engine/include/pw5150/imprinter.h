// The imprinter parameter record and SetImprinterParameter as callers bind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

inline constexpr std::size_t kImprinterTextLines = 10;
inline constexpr std::size_t kImprinterDateLines = 6;

// Host order, byte-packed; the engine reads at most the first 64 bytes (dwSize of them).
#pragma pack(push, 1)
struct ImprinterParameter {
  std::uint32_t dwSize;
  std::uint8_t TextEnable;
  std::uint8_t GraphicEnable;
  std::uint8_t TextParam0;
  std::uint8_t TextHeader;
  std::uint8_t TextLineCodes[kImprinterTextLines];
  std::uint8_t TextLineLengths[kImprinterTextLines];  // characters (two bytes each) per line
  std::uint32_t TextParam1;
  std::uint32_t TextParam2;
  std::uint32_t GraphicParam;
  std::uint32_t GraphicSize;
  std::uint8_t DateMode;  // 1..6, 0 = no date
  std::uint8_t DateHeader;
  std::uint8_t DateLineCodes[kImprinterDateLines];
  std::uint8_t DateLineLengths[kImprinterDateLines];
  std::uint32_t DateParam;
  std::uint8_t CheckDateFormat;
  std::uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(ImprinterParameter) == 64);
static_assert(offsetof(ImprinterParameter, TextEnable) == 4);
static_assert(offsetof(ImprinterParameter, TextParam0) == 6);
static_assert(offsetof(ImprinterParameter, TextLineCodes) == 8);
static_assert(offsetof(ImprinterParameter, TextLineLengths) == 18);
static_assert(offsetof(ImprinterParameter, TextParam1) == 28);
static_assert(offsetof(ImprinterParameter, GraphicSize) == 40);
static_assert(offsetof(ImprinterParameter, DateMode) == 44);
static_assert(offsetof(ImprinterParameter, DateLineCodes) == 46);
static_assert(offsetof(ImprinterParameter, DateLineLengths) == 52);
static_assert(offsetof(ImprinterParameter, DateParam) == 58);
static_assert(offsetof(ImprinterParameter, CheckDateFormat) == 62);

}  // namespace pw5150

// text: 2 x (sum of TextLineLengths) bytes, needed with texts or a date; graphic:
// GraphicSize bytes, needed with the graphic; date: 2 x (sum of DateLineLengths)
// bytes, or null for no date block. 1, or 0 with 151/2005 (a needed pointer is
// null, or the date mode does not suit the imprinter's formats) or 152/2006.
PW5150_API int PW5150_CALL SetImprinterParameter(const pw5150::ImprinterParameter* parameter, const void* text,
                                                 const void* graphic, const void* date);

namespace pw5150 {

using SetImprinterParameterFn = decltype(&::SetImprinterParameter);

}  // namespace pw5150
