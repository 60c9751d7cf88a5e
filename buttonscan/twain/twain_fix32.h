// TwainFix32: a capability value, a plain integer or a 16.16 fixed-point number, with exact integer arithmetic.
#pragma once

#include <cstdint>

#include "platform/twain/twain.h"

namespace pw::qppw5150 {

struct TwainFix32 {
  std::int64_t value = 0;
  bool fixed = false;

  static TwainFix32 Plain(std::int64_t v) { return {v, false}; }
  static TwainFix32 Fixed(std::int64_t v) { return {v, true}; }
  static TwainFix32 FromFix32(const twain::TW_FIX32& fix);

  // A fixed value rounds to the nearest integer; a plain one gives its low bits.
  std::int32_t ToInt32() const;
  std::int16_t ToInt16() const;
  twain::TW_FIX32 ToFix32() const;
  // Multiplies a plain value by 65536; a fixed one stays.
  TwainFix32 MadeFixed() const;

  // Compares the values only: callers compare values of one kind.
  friend bool operator>(const TwainFix32& a, const TwainFix32& b) { return a.value > b.value; }
  friend TwainFix32 operator+(const TwainFix32& a, const TwainFix32& b);
  friend TwainFix32 operator-(const TwainFix32& a, const TwainFix32& b);
  friend TwainFix32 operator*(const TwainFix32& a, const TwainFix32& b);
  // Truncates toward zero; a zero divisor gives 0 (the kinds' rule for the flag).
  friend TwainFix32 operator/(const TwainFix32& a, const TwainFix32& b);
  friend bool operator==(const TwainFix32& a, const TwainFix32& b) = default;
};

}  // namespace pw::qppw5150
