// The scaling steps: the page's step table, line widening, enlargement and reduction across strips.
#include "image/scaling.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/filters.h"
#include "image/line_layout.h"
#include "settings/trace_file.h"
#include "state/status_codes.h"

namespace pw::isis {
namespace {

// Every mode except 0 and 9 makes PrepareScale build its step table over the scanned lines and
// enlarge the strip for reduction.
bool Descreening(const ScanSettings& s) { return s.DescreenMode != 0 && s.DescreenMode != 9; }

// a and b are weights in kUnit parts; with a = b = kUnit / 2, samples 10 and 20 mix to 15.
template <typename T>
T Mix(std::int64_t a, T first, std::int64_t b, T second) {
  return static_cast<T>((a * first + b * second) / kUnit);
}

// The step x = (scan - 1) / (wide - 1) in kUnit parts lines up the first and last pixels. b is the
// weight of pixel p + 1; once it reaches kUnit, p advances. With 3 pixels widened to 5, x = kUnit
// / 2 and the output is p0, mid(p0, p1), p1, mid(p1, p2), p2.
template <typename T>
void WidenLines(T* out, const T* in, const ScanSettings& s, std::uint32_t lines) {
  const std::uint32_t c = PixelSamples(s);
  const std::int64_t scan = s.Geometry.ScanPixels, wide = s.Geometry.OutPixels;
  // A zero width leaves `out` untouched.
  if (scan == 0 || wide == 0) return;
  // 64-bit: (pixels - 1) x 1,000,000 passes 32 bits from 2,148 pixels.
  const std::int64_t x = wide > 1 ? (scan - 1) * kUnit / (wide - 1) : kUnit;
  const bool grey = c == 1;
  for (std::uint32_t line = 0; line < lines; ++line) {
    const T* src = in + static_cast<std::size_t>(line) * scan * c;
    T* dst = out + static_cast<std::size_t>(line) * wide * c;
    // Clamping to the last pixel keeps p + 1 inside the line at the right edge.
    auto at = [&](std::int64_t p, std::uint32_t k) { return src[std::min(p, scan - 1) * c + k]; };
    for (std::uint32_t k = 0; k < c; ++k) dst[k] = src[k];
    std::int64_t a = kUnit - x, b = x, p = 0, n = 1;
    // Grey lines stop one pixel early and copy the last pixel separately; colour lines run to the
    // end and rely on the clamp in `at`.
    const std::int64_t end = grey ? wide - 1 : wide;
    while (n < end) {
      if (b < kUnit) {
        for (std::uint32_t k = 0; k < c; ++k) dst[n * c + k] = Mix(a, at(p, k), b, at(p + 1, k));
        ++n;
        a -= x;
        b += x;
      } else {
        a += kUnit;
        b -= kUnit;
        ++p;
      }
    }
    if (grey && wide > 1) dst[wide - 1] = at(p + 1, 0);
  }
}

// w is the weight of `next`, and kUnit - w the weight of `prev`.
template <typename T>
void MixLines(T* out, const std::uint8_t* prev, const std::uint8_t* next, std::int64_t w, std::uint32_t bytes) {
  const T* p = reinterpret_cast<const T*>(prev);
  const T* n = reinterpret_cast<const T*>(next);
  for (std::uint32_t i = 0; i < bytes / sizeof(T); ++i) out[i] = Mix(kUnit - w, p[i], w, n[i]);
}

void MixInto(std::uint8_t* out, const std::uint8_t* prev, const std::uint8_t* next, std::int64_t w,
             std::uint32_t bytes, std::uint32_t sample) {
  if (sample == 2) {
    MixLines(reinterpret_cast<std::uint16_t*>(out), prev, next, w, bytes);
  } else {
    MixLines(out, prev, next, w, bytes);
  }
}

// acc gains x = narrow / scan for each input pixel, and each time it reaches kUnit one output
// pixel is made from inputs k - 1 and k, weighted by the overshoot. With 4 pixels narrowed to 2, x
// = kUnit / 2 and the output is p0, p2.
template <typename T>
void NarrowLines(T* out, const T* in, const ScanSettings& s, std::uint32_t lines) {
  const std::uint32_t c = PixelSamples(s);
  const std::int64_t scan = s.Geometry.ScanPixels, narrow = s.Geometry.OutPixels;
  if (scan == 0) return;
  const std::int64_t x = narrow * kUnit / scan;
  const std::size_t in_stride = s.Geometry.ScanBytesPerLine / sizeof(T);
  const std::size_t out_stride = WideLineBytes(s) / sizeof(T);
  for (std::uint32_t line = 0; line < lines; ++line) {
    const T* src = in + line * in_stride;
    T* dst = out + line * out_stride;
    auto at = [&](std::int64_t k, std::uint32_t ch) { return src[std::min(k, scan - 1) * c + ch]; };
    for (std::uint32_t ch = 0; ch < c; ++ch) dst[ch] = src[ch];
    std::int64_t acc = x, k = 1, n = 1;
    while (n < narrow) {
      if (acc < kUnit) {
        acc += x;
        ++k;
      } else {
        acc -= kUnit;
        for (std::uint32_t ch = 0; ch < c; ++ch) dst[n * c + ch] = Mix(acc, at(k - 1, ch), kUnit - acc, at(k, ch));
        ++n;
      }
    }
  }
}

std::int32_t ReadLines(ScanSettings& s, PageState& page, std::uint8_t* buffer, std::uint32_t lines) {
  // Lines are counted only when the reader answers kPageOk; its answer is returned unchanged.
  const std::int32_t result = page.Reader(buffer, lines, s.Geometry.ScanBytesPerLine);
  if (result == kPageOk) page.ScannedLinesRead += lines;
  return result;
}

// Reads one scanned line and widens it into `line`.
std::int32_t ReadWideLine(ScanSettings& s, PageState& page, std::vector<std::uint8_t>& line) {
  // Any reader failure is reported as kPageReadFailed, and ScanLinesLeft drops only after a
  // successful read. Lines at least as wide as the output are copied raw, ScanBytesPerLine bytes.
  if (ReadLines(s, page, page.ScaleInput.data(), 1) != kPageOk) return kPageReadFailed;
  --s.Geometry.ScanLinesLeft;
  if (s.Geometry.ScanPixels < s.Geometry.OutPixels) {
    ScaleLineUp(line.data(), page.ScaleInput.data(), s, 1);
  } else {
    std::memcpy(line.data(), page.ScaleInput.data(), s.Geometry.ScanBytesPerLine);
  }
  return kPageOk;
}

// The page's buffers and line steps; -702 when they do not fit in memory.
std::int32_t PrepareScale(ScanSettings& s, PageState& page) {
  // Releasing first means a page that is prepared again starts from an empty table and a cursor of
  // 0.
  ReleaseScaleBuffers(page);
  const PageGeometry& g = s.Geometry;
  const std::uint32_t sample = SampleSize(s);
  const std::size_t line = LargestLineBytes(s);
  try {
    page.PrevLine.assign(line, 0);
    page.NextLine.assign(line, 0);
    // When lines are only widened, ScaleInput holds StripLines + 1 lines of the widest scanned
    // line instead of one line.
    const bool only_widened = g.OutPixels > g.ScanPixels && g.ScanLinesLeft >= g.OutLines && s.DescreenMode == 0;
    page.ScaleInput.assign(only_widened ? static_cast<std::size_t>(sample) * (g.StripLines + 1) *
                                              std::max(g.ScanPixels, g.ScanBytesPerLine)
                                        : line,
                           0);
    page.VerticalEnlarge = g.ScanLinesLeft < g.OutLines && s.DescreenMode == 0;
    // Each entry is the previous one plus `step`, minus whole kUnits once it passes kUnit, over n
    // entries plus 10 spare entries at kUnit. Three scanned lines enlarged to five give step kUnit
    // / 2 and entries U, U/2, U, U/2, U, where U is kUnit.
    if (g.ScanLinesLeft != g.OutLines) {
      const bool reduce = Descreening(s);
      const std::int64_t n = reduce ? g.ScanLinesLeft : g.OutLines;
      // 64-bit: (lines - 1) x 1,000,000 passes 32 bits from 2,148 lines.
      const std::int64_t from = reduce ? g.OutLines : g.ScanLinesLeft, to = reduce ? g.ScanLinesLeft : g.OutLines;
      const std::int64_t step = to > 1 ? (static_cast<std::int64_t>(from) - 1) * kUnit / (to - 1) : kUnit;
      page.LineSteps.assign(static_cast<std::size_t>(n + 10), static_cast<std::uint32_t>(kUnit));
      for (std::int64_t i = 1; i <= n - 2; ++i) {
        const std::int64_t before = page.LineSteps[i - 1];
        std::int64_t entry = before + step;
        if (entry > kUnit) entry -= kUnit * (before / kUnit);
        page.LineSteps[i] = static_cast<std::uint32_t>(entry);
      }
    }
    // StripLines is raised by one only while FitStripLines counts the scanned lines behind one
    // strip of delivered lines plus one, and then restored. The strip gets room for that many
    // lines plus one, and one extra largest line.
    if (Descreening(s)) {
      // The strip holds the scanned lines that make one strip of delivered lines.
      const std::uint32_t kept = s.Geometry.StripLines;
      s.Geometry.StripLines = kept + 1;
      FitStripLines(s, page);
      const std::size_t n = s.Geometry.StripLines;
      s.Geometry.StripLines = kept;
      page.Strip.assign(sample * (n + 1) * std::max(g.ScanBytesPerLine, g.OutBytesPerLine) + line, 0);
    }
  } catch (const std::bad_alloc&) {
    // A partial allocation is undone, so the page holds no scale buffers after a failure.
    ReleaseScaleBuffers(page);
    return kPageNoMemory;
  }
  return kPageOk;
}

}  // namespace

std::int32_t OpenScale(ScanSettings& s, PageState& page) {
  // The same trace line is written before and after the preparation.
  TraceLine(1, "  ", 1, "OpenScale");
  const std::int32_t result = PrepareScale(s, page);
  TraceLine(1, "  ", 1, "OpenScale");
  return result;
}

// Resets the cursor and both flags so the next page starts at the top of its table; page.Strip is
// left as it is.
void ReleaseScaleBuffers(PageState& page) {
  page.PrevLine = {};
  page.NextLine = {};
  page.ScaleInput = {};
  page.LineSteps = {};
  page.Cursor = 0;
  page.VerticalEnlarge = false;
  page.ReductionStarted = false;
}

void ScaleLineUp(std::uint8_t* delivered, const std::uint8_t* scanned, const ScanSettings& s, std::uint32_t lines) {
  if (SampleSize(s) == 2) {
    WidenLines(reinterpret_cast<std::uint16_t*>(delivered), reinterpret_cast<const std::uint16_t*>(scanned), s, lines);
  } else {
    WidenLines(delivered, scanned, s, lines);
  }
}

// For table U, U/2, U, U/2, U and scanned lines L0..L2: L0 is delivered and becomes PrevLine, then
// L1 is read. An entry below kUnit delivers a mix and moves on; an entry at kUnit shifts Next to
// Prev, reads a line and keeps the entry less kUnit. The output is L0, ½(L0 + L1), L1, ½(L1 + L2),
// L2. Returns the delivered count or kPageReadFailed.
std::int32_t ReadScaledLines(ScanSettings& s, PageState& page) {
  PageGeometry& g = s.Geometry;
  const std::uint32_t length = WideLineBytes(s);
  const std::uint32_t sample = SampleSize(s);
  std::uint8_t* out = page.Strip.data();
  std::uint32_t done = 0;
  auto deliver = [&](const std::vector<std::uint8_t>& line) {
    std::memcpy(out + static_cast<std::size_t>(done) * length, line.data(), length);
    ++done;
  };
  if (g.LinesDone == 0 && g.StripLines > 0) {
    if (ReadWideLine(s, page, page.NextLine) != kPageOk) return kPageReadFailed;
    deliver(page.NextLine);
    page.PrevLine = page.NextLine;
    ++page.Cursor;
    if (g.ScanLinesLeft > 0 && ReadWideLine(s, page, page.NextLine) != kPageOk) return kPageReadFailed;
  }
  while (done < g.StripLines) {
    // A cursor past the end of the table keeps reusing its last entry.
    const std::size_t at = std::min(page.Cursor, page.LineSteps.size() - 1);
    const std::int64_t w = page.LineSteps.empty() ? kUnit : page.LineSteps[at];
    // After the last scanned line, every step is capped at kUnit, which repeats NextLine.
    if (w < kUnit || g.ScanLinesLeft == 0) {
      MixInto(out + static_cast<std::size_t>(done) * length, page.PrevLine.data(), page.NextLine.data(),
              std::min<std::int64_t>(w, kUnit), length, sample);
      ++done;
      ++page.Cursor;
    } else {
      std::swap(page.PrevLine, page.NextLine);
      if (ReadWideLine(s, page, page.NextLine) != kPageOk) return kPageReadFailed;
      page.LineSteps[at] = static_cast<std::uint32_t>(w - kUnit);
    }
  }
  return static_cast<std::int32_t>(done);
}

// Reduces in place. Each entry at kUnit or above delivers one line, with PrevLine weighted by the
// rest, and the same entry is tested again. Each entry below kUnit loads the next strip line. For
// table U, U/2, U, U/2, U over lines S0..S4 it delivers S0, S2, S4. PrevLine, NextLine, Cursor and
// ReductionStarted carry over between strips.
std::uint32_t ScaleLinesDown(ScanSettings& s, PageState& page, std::uint8_t* strip) {
  PageGeometry& g = s.Geometry;
  const std::uint32_t length = g.ScanBytesPerLine;
  const std::uint32_t sample = SampleSize(s);
  if (page.LineSteps.empty()) return g.StripLines;  // as many lines scanned as delivered
  std::uint32_t loaded = 0, done = 0;
  auto load = [&] {
    std::memcpy(page.NextLine.data(), strip + static_cast<std::size_t>(loaded) * length, length);
    ++loaded;
  };
  // An empty strip answers 0 before any page state changes.
  if (g.StripLines == 0) return 0;
  if (!page.ReductionStarted) {
    page.ReductionStarted = true;
    load();
  } else {
    // The step that ended the last strip moves on to this strip's first line.
    std::swap(page.PrevLine, page.NextLine);
    load();
    ++page.Cursor;
  }
  while (true) {
    const std::size_t at = std::min(page.Cursor, page.LineSteps.size() - 1);
    const std::int64_t w = page.LineSteps[at];
    if (w >= kUnit) {
      const std::int64_t rest = w - kUnit;
      page.LineSteps[at] = static_cast<std::uint32_t>(rest);
      // Delivered lines never overtake the lines still to be loaded.
      MixInto(strip + static_cast<std::size_t>(done) * length, page.NextLine.data(), page.PrevLine.data(), rest,
              length, sample);
      ++done;
    } else {
      if (loaded == g.StripLines) break;
      std::swap(page.PrevLine, page.NextLine);
      load();
      ++page.Cursor;
    }
  }
  return done;
}

void ScaleLineDown(std::uint8_t* delivered, const std::uint8_t* scanned, const ScanSettings& s) {
  if (SampleSize(s) == 2) {
    // Every strip line is narrowed in place, from ScanBytesPerLine input strides to WideLineBytes
    // output strides.
    NarrowLines(reinterpret_cast<std::uint16_t*>(delivered), reinterpret_cast<const std::uint16_t*>(scanned), s,
                s.Geometry.StripLines);
  } else {
    NarrowLines(delivered, scanned, s, s.Geometry.StripLines);
  }
}

void FilterAndScaleStrip(std::uint8_t* strip, ScanSettings& s, PageState& page) {
  // Mode 8 only drops lines. Modes 1 to 3 first smooth the full scanned lines unless bit 0x40 of
  // Functions is set, then drop lines, then narrow the remaining ones; both reduction steps rely
  // on the smoothing having run first. Other modes leave the strip alone.
  switch (s.DescreenMode) {
    case 8:
      s.Geometry.StripLines = ScaleLinesDown(s, page, strip);
      break;
    case 1:
    case 2:
    case 3:
      if ((s.Functions & 0x40) == 0) DescreenFilter(strip, strip, s, page, s.Geometry.ScanBytesPerLine);
      s.Geometry.StripLines = ScaleLinesDown(s, page, strip);
      ScaleLineDown(strip, strip, s);
      break;
    default:
      break;
  }
}

void FitStripLines(ScanSettings& s, const PageState& page) {
  PageGeometry& g = s.Geometry;
  // Counts, from the cursor, the scanned lines that come before the (StripLines + 1)th delivering
  // entry. With table U, U/2, U, U/2, U at cursor 0 and StripLines 2, the walk stops at entry 4,
  // giving 4.
  if (Descreening(s) && !page.LineSteps.empty()) {
    std::uint32_t walked = 0, delivered = 0;
    for (std::size_t i = page.Cursor; i < page.LineSteps.size() && walked < g.ScanLinesLeft; ++i) {
      if (page.LineSteps[i] >= kUnit && ++delivered > g.StripLines) break;
      ++walked;
    }
    g.StripLines = walked;
  }
  // Enlarging pages are capped by the delivered lines still owed: OutLines 100, LinesDone 95 and
  // StripLines 8 give 5. Other pages are capped by the scanned lines left.
  g.StripLines = page.VerticalEnlarge ? std::min(g.StripLines, g.OutLines - std::min(g.OutLines, g.LinesDone))
                                      : std::min(g.StripLines, g.ScanLinesLeft);
}

}  // namespace pw::isis
