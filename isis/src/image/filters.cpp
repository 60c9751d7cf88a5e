// The descreen and sharpen filters on padded lines in rotating windows.
#include "image/filters.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/line_layout.h"

namespace pw::isis {
namespace {

// Copies a line of `samples` samples into `padded` as: its first pixel, the
// line, then `tail` pixels from its end (the last `tail` pixels in order).
template <typename T>
void Pad(T* padded, const T* line, std::uint32_t samples, std::uint32_t c, std::uint32_t tail) {
  // The padded line is c + samples + tail × c samples long, and padded index x holds line sample x
  // - c. With c = 3, six samples and tail 2, the tail copies samples 0..2 then 3..5. A line
  // shorter than the tail starts copying at sample 0.
  std::memcpy(padded, line, c * sizeof(T));
  std::memcpy(padded + c, line, samples * sizeof(T));
  for (std::uint32_t t = 0; t < tail; ++t) {
    const std::uint32_t from = samples >= (tail - t) * c ? samples - (tail - t) * c : 0;
    std::memcpy(padded + c + samples + t * c, line + from, c * sizeof(T));
  }
}

template <typename T>
T Clamp(std::int64_t v) {
  // The clamp range follows the sample width: 255 for bytes, 65535 for 16-bit samples.
  constexpr std::int64_t kMax = sizeof(T) == 1 ? 255 : 65535;
  return static_cast<T>(std::clamp<std::int64_t>(v, 0, kMax));
}

// Windows 0 to 2 hold the three previous lines and window 3 the current one, all padded and
// unfiltered, so writing the result into `row` does not change later sums. The first line of a
// page fills all three earlier windows with copies of itself. Output x sums padded positions x to
// x + 3c, that is pixels x - 1 to x + 2 of the same channel.
template <typename T>
void Descreen(std::uint8_t* strip_bytes, const ScanSettings& s, PageState& page, std::uint32_t length) {
  const std::uint32_t c = PixelSamples(s);
  const std::uint32_t samples = length / sizeof(T);
  auto& w = page.Descreen;
  auto window = [&](int i) { return reinterpret_cast<T*>(w[i].data()); };
  for (std::uint32_t line = 0; line < s.Geometry.StripLines; ++line) {
    T* row = reinterpret_cast<T*>(strip_bytes + static_cast<std::size_t>(line) * length);
    if (!page.DescreenPrimed) {
      for (int i = 0; i < 3; ++i) Pad(window(i), row, samples, c, 2);
      page.DescreenPrimed = true;
    }
    Pad(window(3), row, samples, c, 2);
    const T* w0 = window(0);
    const T* w1 = window(1);
    const T* w2 = window(2);
    const T* w3 = window(3);
    for (std::uint32_t x = 0; x < samples; ++x) {
      const std::size_t p0 = x, p1 = x + c, p2 = x + 2 * c, p3 = x + 3 * c;
      std::int64_t v;
      // The weights are twelve 1s and four 4s, totalling 28, so a flat area of 100 gives 2800 / 28
      // = 100.
      if (s.DescreenMode == 2) {
        v = (std::int64_t{w0[p0]} + w0[p1] + w0[p2] + w0[p3] + w3[p0] + w3[p1] + w3[p2] + w3[p3] + w1[p0] +
             4 * std::int64_t{w1[p1]} + 4 * std::int64_t{w1[p2]} + w1[p3] + w2[p0] + 4 * std::int64_t{w2[p1]} +
             4 * std::int64_t{w2[p2]} + w2[p3]) /
            28;
      } else {
        v = 0;
        for (const T* wl : {w0, w1, w2, w3}) v += std::int64_t{wl[p0]} + wl[p1] + wl[p2] + wl[p3];
        v /= 16;
      }
      row[x] = Clamp<T>(v);
    }
    // The rotation moves buffers, not contents; Pad overwrites the recycled one on the next line.
    std::rotate(w.begin(), w.begin() + 1, w.end());  // W0 := W1 ... and the old W0 becomes the next W3
  }
}

template <typename T>
void Sharpen(std::uint8_t* strip_bytes, std::uint32_t level, const ScanSettings& s, PageState& page) {
  const std::uint32_t c = PixelSamples(s);
  const std::uint32_t samples = s.Geometry.OutPixels * c;
  const std::size_t stride = WideLineBytes(s);
  auto& w = page.Sharpen;
  // A flat area passes unchanged: v(19 - L) - 8v = v(11 - L), and dividing by 11 - L gives v.
  // SharpenFilter admits only levels 1 to 9, so the divisor is 2 to 10; level 1 gives (18 × centre
  // - neighbours) / 10.
  const std::int64_t centre_weight = 19 - static_cast<std::int64_t>(level);
  const std::int64_t divisor = 11 - static_cast<std::int64_t>(level);
  for (std::uint32_t line = 0; line < s.Geometry.StripLines; ++line) {
    // The row stride is WideLineBytes, unlike Descreen, which steps by the `length` it is given.
    T* row = reinterpret_cast<T*>(strip_bytes + line * stride);
    if (!page.SharpenPrimed) {
      Pad(reinterpret_cast<T*>(w[0].data()), row, samples, c, 1);
      Pad(reinterpret_cast<T*>(w[1].data()), row, samples, c, 1);
      page.SharpenPrimed = true;
    }
    Pad(reinterpret_cast<T*>(w[2].data()), row, samples, c, 1);
    const T* above = reinterpret_cast<const T*>(w[0].data());
    const T* centre = reinterpret_cast<const T*>(w[1].data());
    const T* below = reinterpret_cast<const T*>(w[2].data());
    for (std::uint32_t x = 0; x < samples; ++x) {
      const std::size_t l = x, m = x + c, r = x + 2 * c;  // padded positions of x - 1, x, x + 1
      const std::int64_t around = std::int64_t{centre[l]} + centre[r] + above[l] + above[m] + above[r] + below[l] +
                                  below[m] + below[r];
      // The value comes from the centre window, the line before `row`, so each line is written
      // with its predecessor's filtered value.
      row[x] = Clamp<T>((centre[m] * centre_weight - around) / divisor);
    }
    std::rotate(w.begin(), w.begin() + 1, w.end());  // above := centre, centre := below
  }
}

// All or nothing: when any allocation fails, every buffer in the array is emptied, including those
// already sized.
bool Allocate(std::vector<std::uint8_t>* buffers, std::size_t count, std::size_t bytes) {
  try {
    for (std::size_t i = 0; i < count; ++i) buffers[i].assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    for (std::size_t i = 0; i < count; ++i) buffers[i] = {};
    return false;
  }
  return true;
}

}  // namespace

void DescreenFilter(std::uint8_t*, std::uint8_t* strip, const ScanSettings& s, PageState& page, std::uint32_t length) {
  // An empty first window means no descreen windows were allocated for this page, and the strip is
  // left as it is; the first parameter is not used.
  if (page.Descreen[0].empty()) return;
  if (SampleSize(s) == 2) {
    Descreen<std::uint16_t>(strip, s, page, length);
  } else {
    Descreen<std::uint8_t>(strip, s, page, length);
  }
}

std::uint32_t SharpenFilter(std::uint8_t*, std::uint8_t* strip, std::uint32_t level, const ScanSettings& s,
                            PageState& page) {
  // A level outside 1..9 or missing windows leaves the strip untouched but still answers
  // StripLines, so callers see the same count either way.
  if (level == 0 || level > 9 || page.Sharpen[0].empty()) return s.Geometry.StripLines;
  if (SampleSize(s) == 2) {
    Sharpen<std::uint16_t>(strip, level, s, page);
  } else {
    Sharpen<std::uint8_t>(strip, level, s, page);
  }
  return s.Geometry.StripLines;
}

bool AllocDescreenBuffers(ScanSettings& s, PageState& page) {
  FreeDescreenBuffers(page);
  if (s.DescreenMode == 0) return true;
  // Setting SharpenMode here is what makes a later AllocSharpenBuffers allocate sharpen windows
  // for mode 3. The 48 spare bytes hold the padding: at most three extra pixels of three 2-byte
  // samples, 18 bytes.
  if (s.SharpenMode == 0 && s.DescreenMode == 3) s.SharpenMode = 4;
  return Allocate(page.Descreen.data(), page.Descreen.size(), LargestLineBytes(s) + 48);
}

bool AllocSharpenBuffers(const ScanSettings& s, PageState& page) {
  FreeSharpenBuffers(page);
  if (s.SharpenMode == 0) return true;
  return Allocate(page.Sharpen.data(), page.Sharpen.size(), LargestLineBytes(s) + 48);
}

// Clearing the primed flag makes the next page start by copying its own first line into the
// earlier windows.
void FreeDescreenBuffers(PageState& page) {
  for (auto& b : page.Descreen) b = {};
  page.DescreenPrimed = false;
}

void FreeSharpenBuffers(PageState& page) {
  for (auto& b : page.Sharpen) b = {};
  page.SharpenPrimed = false;
}

}  // namespace pw::isis
