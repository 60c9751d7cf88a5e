// Capability values between the source's units and inches or dots per inch.
#include "unit_conversion.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

// Wraps a constant as a plain value, so it scales without changing the kind of the other operand.
TwainFix32 P(std::int64_t v) { return TwainFix32::Plain(v); }

}  // namespace

// Divides source units down to inches. Centimetres and millimetres are multiplied first so the
// division keeps precision. For example, Plain(254) cm gives 25400, which is made fixed and
// divided by 254 to give Fixed(100.0) inches. An unknown unit gives Plain(0).
TwainFix32 ConvertDown(TwainFix32 v, std::uint16_t units) {
  switch (units) {
    case TWUN_INCHES: return v;
    case TWUN_CENTIMETERS: return (v * P(100)).MadeFixed() / P(254);
    case TWUN_PICAS: return v.MadeFixed() / P(6);
    case TWUN_POINTS: return v.MadeFixed() / P(72);
    case TWUN_TWIPS: return v.MadeFixed() / P(1440);
    case TWUN_MILLIMETERS: return (v * P(10)).MadeFixed() / P(254);
    default: return P(0);
  }
}

// Scales inches up to source units. Picas, points and twips keep v's kind, so a plain value stays
// plain.
TwainFix32 ConvertUp(TwainFix32 v, std::uint16_t units) {
  switch (units) {
    case TWUN_INCHES: return v;
    case TWUN_CENTIMETERS: return (v * P(254)).MadeFixed() / P(100);
    case TWUN_PICAS: return v * P(6);
    case TWUN_POINTS: return v * P(72);
    case TWUN_TWIPS: return v * P(1440);
    case TWUN_MILLIMETERS: return (v * P(254)).MadeFixed() / P(10);
    default: return P(0);
  }
}

bool IsLengthCapability(std::uint16_t cap) {
  return cap == ICAP_PHYSICALWIDTH || cap == ICAP_PHYSICALHEIGHT || cap == ICAP_MINIMUMHEIGHT ||
         cap == ICAP_MINIMUMWIDTH;
}

bool IsResolutionCapability(std::uint16_t cap) {
  return cap == ICAP_XRESOLUTION || cap == ICAP_YRESOLUTION || cap == ICAP_XNATIVERESOLUTION ||
         cap == ICAP_YNATIVERESOLUTION;
}

// A length read in source units becomes inches. A resolution in dots per unit becomes dots per
// inch: Plain(100) dots per cm gives 100 * 254 / 100 = Fixed(254.0) dots per inch.
TwainFix32 ConvertRead(std::uint16_t cap, TwainFix32 value, std::uint16_t units) {
  if (IsLengthCapability(cap)) return ConvertDown(value, units);
  if (IsResolutionCapability(cap)) return ConvertUp(value, units);
  return value;
}

// The reverse of ConvertRead, so a value set through ConvertSet and read back through ConvertRead
// returns to its own kind of unit.
TwainFix32 ConvertSet(std::uint16_t cap, TwainFix32 value, std::uint16_t units) {
  if (IsLengthCapability(cap)) return ConvertUp(value, units);
  if (IsResolutionCapability(cap)) return ConvertDown(value, units);
  return value;
}

}  // namespace pw::qppw5150
