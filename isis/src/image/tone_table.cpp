// The tone table of a page's brightness, contrast, white and black point and gamma.
#include "image/tone_table.h"

#include <algorithm>
#include <cmath>

namespace pw::isis {
namespace {

std::uint8_t Byte(std::int32_t value) { return static_cast<std::uint8_t>(value); }

}  // namespace

void BuildToneTable(std::uint8_t* t, std::int32_t brightness, std::int32_t contrast, std::int32_t highlight,
                    std::int32_t shadow, std::uint16_t gamma100, bool invert) {
  for (int i = 0; i < 256; ++i) t[i] = Byte(i);
  const std::int32_t b = (brightness - 100) * 127 / 100;
  const std::int32_t c = (contrast - 100) * 127 / 100;

  // The input window: a higher contrast narrows it from both ends; a lower
  // one keeps it and compresses the output range afterwards.
  std::int32_t low = shadow, top = highlight;
  std::uint8_t compress[256];
  if (c >= 0) {
    const std::int32_t k = (highlight - shadow) * c / 255;
    low = shadow + k;
    top = highlight - k;
  } else {
    for (int i = 0; i < 256; ++i) compress[i] = Byte(i * (2 * c + 255) / 255 - c);
  }

  const std::int32_t len = top - low;
  if (len != 0) {
    if (low >= 0 && top <= 255) {
      for (int i = 0; i < 256; ++i) {
        if (i < low) t[i] = 0;
        else if (i < top) t[i] = Byte((i - low) * 255 / len);
      }
      for (int i = std::max(low, top); i < 256; ++i) t[i] = 255;
    } else if (low >= 0) {
      for (int i = 0; i < 256; ++i) t[i] = i < low ? 0 : Byte((i - low) * 255 / len);
    } else if (top <= 255) {
      for (int i = 0; i < 256; ++i) t[i] = i < top ? Byte(i * 255 / len - low) : 255;
    } else {
      for (int i = 0; i < 256; ++i) t[i] = Byte(i * 255 / len - low);
    }
  } else {
    // An empty window is a hard threshold at its position.
    for (int i = 0; i < 256; ++i) t[i] = i < low ? 0 : 255;
  }

  if (c < 0) {
    for (int i = 0; i < 256; ++i) t[i] = compress[t[i]];
  }
  if (b != 0) {
    for (int i = 0; i < 256; ++i) t[i] = Byte(std::clamp<std::int32_t>(t[i] + b, 0, 255));
  }
  if (gamma100 == 0) {
    std::fill(t, t + 256, 0);
    return;
  }
  const double e = 100.0 / gamma100;
  const double step = static_cast<double>(1.0f / 255.0f);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::int32_t>(std::pow(t[i] * step, e) * 255.0 + 0.5);
    t[i] = Byte(invert ? 255 - v : v);
  }
}

}  // namespace pw::isis
