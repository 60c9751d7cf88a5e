// TwainFix32: conversions to and from the standard's fixed-point record and the arithmetic of the two kinds.
#include "twain_fix32.h"

#include <limits>

namespace pw::qppw5150 {

namespace {

// Two's-complement wrap, as the 64-bit registers of the arithmetic do.
std::int64_t Wrap(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }
// Casting to unsigned makes an overflowing sum wrap modulo 2^64 instead of being undefined signed
// overflow, so INT64_MAX + 1 gives INT64_MIN.
std::int64_t Add(std::int64_t a, std::int64_t b) {
  return Wrap(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
// Products take the same unsigned route, so only the low 64 bits of the true product survive.
std::int64_t Mul(std::int64_t a, std::int64_t b) {
  return Wrap(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
// Shifting the unsigned bits keeps the result defined for a negative value and for bits pushed
// past bit 63.
std::int64_t ShiftLeft(std::int64_t a, int bits) { return Wrap(static_cast<std::uint64_t>(a) << bits); }

}  // namespace

// Whole carries the sign and Frac always adds upward. For example, Whole -2 with Frac 0x8000 gives
// -131072 + 32768 = -98304, which is -1.5.
TwainFix32 TwainFix32::FromFix32(const twain::TW_FIX32& fix) {
  return Fixed(static_cast<std::int64_t>(fix.Whole) * 65536 + fix.Frac);
}

std::int32_t TwainFix32::ToInt32() const {
  if (!fixed) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  // Adding half (0x8000) before the arithmetic shift rounds ties upward. So 1.5 (0x18000) gives 2,
  // and -1.5 (-0x18000) gives -0x10000 >> 16 = -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Add(value, 0x8000) >> 16));
}

std::int16_t TwainFix32::ToInt16() const {
  const auto low = static_cast<std::uint32_t>(value);
  if (!fixed) return static_cast<std::int16_t>(static_cast<std::uint16_t>(low));
  // Only the low 32 bits are used, so the rounded integer part wraps into 16 bits.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((low + 0x8000u) >> 16));
}

twain::TW_FIX32 TwainFix32::ToFix32() const {
  const auto low = static_cast<std::uint32_t>(value);
  if (!fixed) return {static_cast<std::int16_t>(static_cast<std::uint16_t>(low)), 0};
  // Whole is bits 16 to 31 of the low word and Frac is bits 0 to 15. For example, -1.5 (low word
  // 0xFFFE8000) gives Whole -2 and Frac 0x8000, which is the inverse of FromFix32.
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>(low >> 16)), static_cast<std::uint16_t>(low)};
}

TwainFix32 TwainFix32::MadeFixed() const { return fixed ? *this : Fixed(Mul(value, 65536)); }

// A mixed pair is scaled to fixed first, so Plain(1) + Fixed(0x8000) gives Fixed(0x18000).
TwainFix32 operator+(const TwainFix32& a, const TwainFix32& b) {
  const bool fixed = a.fixed || b.fixed;
  const TwainFix32 x = fixed ? a.MadeFixed() : a;
  const TwainFix32 y = fixed ? b.MadeFixed() : b;
  return {Add(x.value, y.value), fixed};
}

TwainFix32 operator-(const TwainFix32& a, const TwainFix32& b) {
  const bool fixed = a.fixed || b.fixed;
  const TwainFix32 x = fixed ? a.MadeFixed() : a;
  const TwainFix32 y = fixed ? b.MadeFixed() : b;
  return {Wrap(static_cast<std::uint64_t>(x.value) - static_cast<std::uint64_t>(y.value)), fixed};
}

// A plain-by-fixed product already has one factor of 65536. Only fixed-by-fixed carries 65536
// twice and needs the 16-bit shift back.
TwainFix32 operator*(const TwainFix32& a, const TwainFix32& b) {
  std::int64_t product = Mul(a.value, b.value);
  if (a.fixed && b.fixed) product >>= 16;
  return {product, a.fixed || b.fixed};
}

TwainFix32 operator/(const TwainFix32& a, const TwainFix32& b) {
  const bool fixed = a.fixed || b.fixed;
  std::int64_t dividend = a.value;
  // A fixed divisor carries a factor of 65536. A fixed dividend is shifted by 16 to keep its
  // scale, and a plain one by 32 so the quotient comes out fixed. For example, Plain(3) /
  // Fixed(131072, which is 2.0) gives (3 << 32) / 131072 = 98304, which is Fixed 1.5.
  if (b.fixed) dividend = ShiftLeft(dividend, a.fixed ? 16 : 32);
  if (b.value == 0) return {0, fixed};
  // In C++, INT64_MIN / -1 overflows, so the dividend itself is returned, as the wrapped negation
  // would be.
  if (dividend == std::numeric_limits<std::int64_t>::min() && b.value == -1) return {dividend, fixed};
  return {dividend / b.value, fixed};
}

}  // namespace pw::qppw5150
