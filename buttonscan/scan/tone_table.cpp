// Tone curves: the computed curve of CTWAINwrap, the built-in curves of CTWAINwrapOver and the VRS tuning.
#include "tone_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

namespace {

constexpr double kQuarterPi = 0.7853981633974483;
constexpr const char16_t* kTuningKey = u"SOFTWARE\\Lumora\\Quickpress 4.0\\Global\\TuneGammaForVRS";

struct Knot {
  int x;
  int y;
};

// A monotone curve through its knots, flat before the first and after the last.
template <std::size_t N>
constexpr std::array<std::uint8_t, kToneEntries> Curve(const Knot (&knots)[N]) {
  // Each x takes the first segment that holds it and interpolates with truncating integer
  // division. For example, red x=48 between (32,3) and (64,14) gives 3+11*16/32 = 8. Adjacent
  // knots must differ in x.
  std::array<std::uint8_t, kToneEntries> table{};
  for (int x = 0; x < static_cast<int>(kToneEntries); ++x) {
    int y = knots[N - 1].y;
    for (std::size_t k = 0; k + 1 < N; ++k) {
      if (x >= knots[k].x && x <= knots[k + 1].x) {
        y = knots[k].y + (knots[k + 1].y - knots[k].y) * (x - knots[k].x) / (knots[k + 1].x - knots[k].x);
        break;
      }
    }
    table[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(y);
  }
  return table;
}

// The PW5150's curves: 0 up to entry 15, 93 from entry 232, through its measured points.
constexpr Knot kRedKnots[] = {{0, 0},    {16, 0},   {17, 1},   {32, 3},   {64, 14},  {96, 30},  {128, 51},
                              {160, 70}, {192, 84}, {224, 92}, {228, 92}, {229, 93}, {255, 93}};
constexpr Knot kGreenKnots[] = {{0, 0},    {19, 0},   {20, 1},   {32, 3},   {64, 13},  {96, 30},  {128, 52},
                                {160, 71}, {192, 85}, {224, 92}, {228, 92}, {229, 93}, {255, 93}};
constexpr Knot kBlueKnots[] = {{0, 0},    {18, 0},   {19, 1},   {32, 3},   {64, 15},  {96, 36},
                               {128, 62}, {160, 80}, {192, 90}, {220, 92}, {221, 93}, {255, 93}};
constexpr Knot kOtherKnots[] = {{0, 0},    {22, 0},   {23, 1},   {32, 2},   {64, 11},  {96, 25},
                                {128, 40}, {160, 60}, {192, 80}, {208, 92}, {209, 93}, {255, 93}};

// The four tables are built at compile time.
constexpr auto kRed = Curve(kRedKnots);
constexpr auto kGreen = Curve(kGreenKnots);
constexpr auto kBlue = Curve(kBlueKnots);
constexpr auto kOther = Curve(kOtherKnots);

bool TuningSwitchedOn() {
  registry::Key key;
  // The switch is off when the key cannot be opened, the value is missing, or it is not 1.
  if (key.Open(registry::HKEY_LOCAL_MACHINE, kTuningKey, registry::KEY_READ | registry::KEY_WOW64_64KEY) !=
      win::ERROR_SUCCESS) {
    return false;
  }
  std::uint32_t enabled = 0;
  return key.GetDword(u"Enabled", enabled) == win::ERROR_SUCCESS && enabled == 1;
}

}  // namespace

const std::uint8_t* BuiltInToneTable(std::int32_t channel) {
  // Only the low byte selects the curve, so 0x101 gives red.
  switch (channel & 0xFF) {
    case 1: return kRed.data();
    case 2: return kGreen.data();
    case 3: return kBlue.data();
    default: return kOther.data();
  }
}

std::uint8_t ToneValue(std::int32_t x, std::int32_t b, double g, std::int32_t c) {
  // With brightness 128, contrast 128 and gamma 1, e and p are 0, the exponent is 1, and the
  // output equals the input. For example, 255 gives 255.
  const double e = (b - 128) / 128.0;
  const double f = x / 255.0;
  const double v = e < 0 ? (e + 1) * f : (1 - f) * e + f;
  const double p = (c - 128) / 128.0;
  double h = v > 0.5 ? 1 - v : v;
  if (h < 0) h = 0;
  // Contrast 256 gives an exponent of 127. Negative p gives p+1, below 1, and positive p gives
  // 1/(1-p), above 1.
  const double exponent = p == 1.0 ? 127.0 : p < 0 ? p + 1 : 1 / (1 - p);
  const double l = std::pow(2 * h, exponent) * 0.5;
  const double out = std::pow(v > 0.5 ? 1 - l : l, 1 / g) * 255;
  return static_cast<std::uint8_t>(std::clamp(out, 0.0, 255.0));
}

void ApplyVrsTuning(std::uint8_t* table, std::int32_t intensity, std::int32_t contrast) {
  if (!TuningSwitchedOn()) return;
  // Percentages become bytes, so 50 gives 128, the neutral value, and 100 gives 256, capped at
  // 255.
  const std::int32_t brightness = std::min(intensity * 256 / 100, 255);
  const std::int32_t contrast_byte = std::min(contrast * 256 / 100, 255);
  for (std::uint32_t i = 0; i < kToneEntries; ++i) table[i] = ToneValue(table[i], brightness, 1.0, contrast_byte);
}

bool CTWAINwrap::BuildToneTable(std::int32_t, const _QPSCANINFO* info, std::uint8_t* table, std::uint32_t length) {
  if (length < kToneEntries || table == nullptr || info == nullptr) return false;
  constexpr std::uint32_t n = kToneEntries;
  constexpr std::uint32_t largest = 255;
  // Intensity and contrast are clamped to 10..90 before use.
  const double intensity = std::clamp(info->Intensity, 10, 90);
  const double contrast = std::clamp(info->Contrast, 10, 90);
  const float top = static_cast<float>(n - 1);
  const float mid = static_cast<float>(n / 2);
  // Intensity 50 gives no shift, while 90 shifts inputs up by 0.4*255 = 102.
  const double offset = (intensity / 100) * top - top * 0.5;
  // Contrast 50 gives tan(pi/4) = 1, so upper is 256, lower is 0 and the table is the identity.
  // Higher contrast lowers the slope, which narrows the band and steepens the ramp.
  const double slope = std::tan((50 - contrast) * 2 * kQuarterPi / 100 + kQuarterPi);
  const double upper = mid + mid * slope;
  const double lower = mid - mid * slope;
  for (std::uint32_t i = 0; i < n; ++i) {
    const double w = std::clamp(i + offset, 0.0, static_cast<double>(top));
    double a = 0;
    if (lower < w && w < upper) {
      a = (w - mid) / slope + mid;
    } else if (w >= upper) {
      a = top;
    }
    // Values round to the nearest integer and are capped at 255.
    table[i] = static_cast<std::uint8_t>(std::min<double>(std::floor(a + 0.5), largest));
  }
  return true;
}

bool CTWAINwrapOver::BuildToneTable(std::int32_t channel, const _QPSCANINFO*, std::uint8_t* table,
                                    std::uint32_t length) {
  // This override ignores info and copies the channel's built-in curve.
  if (length < kToneEntries || table == nullptr) return false;
  std::memcpy(table, BuiltInToneTable(channel), kToneEntries);
  return true;
}

}  // namespace pw::qppw5150
