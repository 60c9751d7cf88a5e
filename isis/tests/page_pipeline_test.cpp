// The page set-up's geometry and the strip pipeline on the fake ability records the simulator never reports: byte accounting and strip-seam invariance.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/scaling.h"
#include "page/initial_pointer.h"
#include "page/set_parameter.h"
#include "page/strip_reader.h"
#include "state/driver_state.h"
#include "state/status_codes.h"
#include "support/driver_fixture.h"

namespace pw::isis::testing {
namespace {

using PagePipeline = FreshStateTest;
using SetParameterTable = FreshStateTest;

// A page request: the host's kind, resolution and window (1/300 inch), on an engine of `max` dpi.
struct Request {
  std::uint8_t kind = 2;
  std::uint16_t dpi = 300;
  std::uint16_t width = 300;
  std::uint16_t length = 300;
  std::uint16_t max = 600;
  std::uint8_t descreen = 0;
  std::uint8_t sharpen = 0;
  std::uint8_t halftone = 0;
  const char* model = "PW5150 Duplex";
};

pw5150::ScannerAbilityEx AbilityFor(const Request& r) {
  pw5150::ScannerAbilityEx a = SampleAbility();
  std::memset(a.Model, 0, sizeof a.Model);
  std::memcpy(a.Model, r.model, std::strlen(r.model));
  a.OpticalRes = 600;
  a.MaxGrayXRes = a.MaxGrayYRes = a.MaxColorXRes = a.MaxColorYRes = r.max;
  a.ScannerCapability = 1u << 26;
  return a;
}

ScanSettings SettingsFor(const Request& r) {
  ScanSettings s;
  s.ImageType = r.kind;
  s.XRes = s.YRes = r.dpi;
  s.WindowWidth = r.width;
  s.WindowLength = r.length;
  s.DescreenMode = r.descreen;
  s.SharpenMode = r.sharpen;
  s.Halftone = r.halftone;
  return s;
}

using Pattern = std::uint8_t (*)(std::uint32_t x, std::uint32_t line);
std::uint8_t Busy(std::uint32_t x, std::uint32_t line) { return static_cast<std::uint8_t>(x * 7 + line * 13); }
std::uint8_t SlowRamp(std::uint32_t, std::uint32_t line) { return static_cast<std::uint8_t>(line / 16); }

// The scanned lines: every byte says where it came from.
ScanLineReader Generator(Pattern pattern) {
  auto line = std::make_shared<std::uint32_t>(0);
  return [line, pattern](std::uint8_t* buffer, std::uint32_t lines, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < lines; ++i, ++*line) {
      for (std::uint32_t x = 0; x < bytes; ++x) buffer[i * bytes + x] = pattern(x, *line);
    }
    return kPageOk;
  };
}

struct Delivered {
  std::vector<std::uint8_t> bytes;
  std::uint32_t expected = 0;  // OutBytesPerLine x OutLines
};

// The page as the driver delivers it: strips of at most `strip_lines` lines, requests of `request` bytes.
Delivered RunPage(const Request& r, std::uint32_t strip_lines, std::uint32_t request, Pattern pattern = Busy) {
  ScanSettings s = SettingsFor(r);
  pw5150::ScanParameter p{};
  pw5150::ScannerAbilityEx a = AbilityFor(r);
  EXPECT_EQ(SetParameter(s, p, a), kPageOk);
  s.Geometry.StripLines = std::min(strip_lines, 65534 / s.Geometry.OutBytesPerLine);
  if (s.DescreenMode == 9) s.DescreenMode = 0;
  PageState page;
  page.Reader = Generator(pattern);
  EXPECT_EQ(PreparePageBuffers(s, page), kPageOk);
  EXPECT_EQ(OpenScale(s, page), kPageOk);
  StartPageDelivery(s, page);
  Delivered d;
  d.expected = s.Geometry.OutBytesPerLine * s.Geometry.OutLines;
  std::vector<std::uint8_t> buffer(request);
  for (int guard = 0; guard < 10'000'000; ++guard) {
    const std::int32_t n = DeliverPageData(buffer.data(), request, s, page, StripContext{});
    EXPECT_GE(n, 0);
    if (n <= 0) break;
    EXPECT_LE(static_cast<std::uint32_t>(n), request);
    d.bytes.insert(d.bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  return d;
}

// The pages the simulator never produces: enlarged, reduced with descreen, sharpened, made bilevel in software.
const Request kPages[] = {
    {2, 300, 300, 300, 600},                  // plain grey at the requested resolution
    {2, 600, 200, 200, 300},                  // enlarged both ways
    {0, 600, 200, 200, 300},                  // line art above the grey maximum: grey, scaled, thresholded
    {1, 600, 200, 200, 300, 0, 0, 2},         // halftone in software
    {5, 600, 200, 200, 300},                  // 4-bit grey packed in software
    {2, 200, 300, 300, 600, 2},               // descreen mode 2: scanned at 600, filtered and reduced
    {2, 200, 300, 300, 600, 3},               // descreen mode 3 (sharpen 4 with it)
    {2, 300, 300, 300, 600, 0, 4},            // sharpen only
    {3, 200, 300, 300, 600, 1},               // colour descreen
    {7, 600, 200, 200, 300},                  // 48-bit colour enlarged in 16-bit samples
    {7, 200, 300, 300, 600, 2, 4},            // 48-bit colour descreened, reduced and sharpened
    {2, 150, 300, 300, 600, 0, 0, 0, "CV245CS"},  // scaling only (descreen mode 8)
    {0, 200, 300, 300, 600, 0, 0, 0, "CV845C  "}, // the model rule: bilevel from reduced grey with sharpen
};

TEST_F(PagePipeline, DeliversExactlyThePagesBytesForAnyRequestSize) {
  for (const Request& r : kPages) {
    for (std::uint32_t request : {1u, 65535u, 997u, 4093u}) {
      SCOPED_TRACE(::testing::Message() << "kind " << int(r.kind) << " dpi " << r.dpi << " descreen "
                                        << int(r.descreen) << " request " << request);
      const Delivered d = RunPage(r, 65534, request);
      ASSERT_GT(d.expected, 0u);
      EXPECT_EQ(d.bytes.size(), d.expected);
    }
  }
}

TEST_F(PagePipeline, StripHeightsLeaveNoSeam) {
  for (const Request& r : kPages) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(r.kind) << " dpi " << r.dpi << " descreen "
                                      << int(r.descreen) << " model " << r.model);
    const Delivered whole = RunPage(r, 65534, 65535);
    for (std::uint32_t strip : {1u, 3u, 17u}) {
      const Delivered cut = RunPage(r, strip, 65535);
      ASSERT_EQ(cut.bytes.size(), whole.bytes.size()) << strip;
      EXPECT_TRUE(cut.bytes == whole.bytes) << "strip height " << strip;
    }
  }
}

// One line per request: whole lines in order, the same bytes.
TEST_F(PagePipeline, OneLineAtATime) {
  const Request r{2, 600, 200, 200, 300};
  ScanSettings s = SettingsFor(r);
  pw5150::ScanParameter p{};
  pw5150::ScannerAbilityEx a = AbilityFor(r);
  ASSERT_EQ(SetParameter(s, p, a), kPageOk);
  const Delivered whole = RunPage(r, 65534, 65535);
  const Delivered lines = RunPage(r, 65534, s.Geometry.OutBytesPerLine);
  EXPECT_TRUE(lines.bytes == whole.bytes);
}

// A strip that does not fit its buffer is refused before anything is read into it.
TEST_F(PagePipeline, AStripLargerThanItsBufferIsRefused) {
  const Request r{2, 300, 300, 300, 600};
  ScanSettings s = SettingsFor(r);
  pw5150::ScanParameter p{};
  pw5150::ScannerAbilityEx a = AbilityFor(r);
  ASSERT_EQ(SetParameter(s, p, a), kPageOk);
  s.Geometry.StripLines = 10;
  PageState page;
  bool read = false;
  page.Reader = [&read](std::uint8_t*, std::uint32_t, std::uint32_t) {
    read = true;
    return kPageOk;
  };
  page.Strip.assign(9 * s.Geometry.ScanBytesPerLine, 0);
  EXPECT_EQ(ReadStrip(s, page), kPageReadFailed);
  EXPECT_FALSE(read);
  page.Strip.assign(10 * s.Geometry.ScanBytesPerLine, 0);
  EXPECT_EQ(ReadStrip(s, page), kPageOk);
  EXPECT_TRUE(read);
}

struct GeometryCase {
  const char* name;
  Request request;
  std::int32_t result;
  std::uint32_t scan_pixels, out_pixels, out_bytes, out_lines;
  std::uint8_t scan_mode, bits, output_bits;
  std::uint32_t functions;  // the bits 0x08 and 0x80
};

TEST_F(SetParameterTable, GeometryAndScanKind) {
  const GeometryCase cases[] = {
      {"grey at the request", {2, 300, 300, 300, 600}, kPageOk, 296, 296, 296, 296, 2, 8, 8, 0},
      {"grey above the maximum", {2, 1200, 300, 300, 600}, kPageOk, 600, 1200, 1200, 1200, 2, 8, 8, 0},
      {"line art above the grey maximum", {0, 1200, 300, 300, 600}, kPageOk, 600, 1200, 150, 1200, 2, 8, 1, 0x08},
      {"line art by the engine", {0, 300, 300, 300, 600}, kPageOk, 296, 296, 37, 296, 0, 1, 1, 0},
      {"4-bit grey scaled", {5, 1200, 300, 300, 600}, kPageOk, 600, 1200, 600, 1200, 2, 8, 4, 0x80},
      {"4-bit grey by the engine", {5, 300, 300, 300, 600}, kPageOk, 296, 296, 148, 296, 2, 4, 4, 0},
      {"colour", {3, 300, 300, 300, 600}, kPageOk, 296, 296, 888, 296, 4, 24, 24, 0},
      {"window too short", {2, 300, 300, 45, 600}, kPageAreaTooSmall, 0, 0, 0, 0, 0, 0, 0, 0},
      {"resolution 0", {2, 0, 300, 300, 600}, kPageAreaTooSmall, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScanSettings s = SettingsFor(c.request);
    pw5150::ScanParameter p{};
    pw5150::ScannerAbilityEx a = AbilityFor(c.request);
    ASSERT_EQ(SetParameter(s, p, a), c.result);
    if (c.result != kPageOk) continue;
    const PageGeometry& g = s.Geometry;
    EXPECT_EQ(g.ScanPixels, c.scan_pixels);
    EXPECT_EQ(g.OutPixels, c.out_pixels);
    EXPECT_EQ(g.OutBytesPerLine, c.out_bytes);
    EXPECT_EQ(g.OutLines, c.out_lines);
    EXPECT_EQ(p.ScanMode, c.scan_mode);
    EXPECT_EQ(p.BitPerPixel, c.bits);
    EXPECT_EQ(s.OutputBits, c.output_bits);
    EXPECT_EQ(s.Functions & 0x88, c.functions);
    EXPECT_EQ(p.PixelNum, g.ScanPixels);
    EXPECT_EQ(p.ExtScanParam & 0x9000, 0x9000);
  }
}

TEST_F(SetParameterTable, ShiftsPastTheMaximumPutTheEdgeBackToZero) {
  const Request r{2, 300, 2550, 300, 600};
  ScanSettings s = SettingsFor(r);
  s.WindowTop = 100;
  pw5150::ScanParameter p{};
  pw5150::ScannerAbilityEx a = AbilityFor(r);
  State().ShiftX = 40;
  State().ShiftY = 30;
  ASSERT_EQ(SetParameter(s, p, a), kPageOk);
  EXPECT_EQ(p.Left, 0);   // 0 + 40 would pass the flatbed's 2550
  EXPECT_EQ(p.Top, 130);
  State().ShiftX = State().ShiftY = 0;
}

// Letter at 300 dpi and more: the step arithmetic passes 32 bits.
TEST_F(PagePipeline, LongPagesEnlargeWithoutOverflow) {
  const Request r{2, 600, 64, 3300, 300};
  const Delivered d = RunPage(r, 65534, 65535, &SlowRamp);
  ASSERT_EQ(d.bytes.size(), d.expected);
  // The scanned lines rise slowly: the enlarged ones rise with them and end on the last scanned line.
  const std::uint32_t line_bytes = d.expected / 6600;
  for (std::uint32_t i = 1; i < 6600; ++i) {
    ASSERT_LE(d.bytes[(i - 1) * line_bytes], d.bytes[i * line_bytes]) << i;
  }
  EXPECT_EQ(d.bytes[6599 * line_bytes], 3299 / 16);
  EXPECT_EQ(d.bytes[3300 * line_bytes], 1650 / 16);
}

}  // namespace
}  // namespace pw::isis::testing
