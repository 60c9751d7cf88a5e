// The image steps on their own: tone tables, model tables, bilevel and 4-bit packing, scaling and the filters' edge cases.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "image/bilevel.h"
#include "image/filters.h"
#include "image/model_tone_tables.h"
#include "image/scaling.h"
#include "image/tone_table.h"

namespace pw::isis::testing {
namespace {

std::array<std::uint8_t, 256> Tone(std::int32_t brightness, std::int32_t contrast, std::int32_t highlight,
                                   std::int32_t shadow, std::uint16_t gamma, bool invert = false) {
  std::array<std::uint8_t, 256> t{};
  BuildToneTable(t.data(), brightness, contrast, highlight, shadow, gamma, invert);
  return t;
}

TEST(ToneTable, Cases) {
  const auto identity = Tone(100, 100, 255, 0, 100);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(identity[i], i);
  EXPECT_EQ(Tone(100, 100, 255, 0, 180)[128], 174);
  EXPECT_EQ(Tone(100, 100, 255, 0, 100, true)[0], 255);
  const auto zero = Tone(100, 100, 255, 0, 0);
  for (auto v : zero) ASSERT_EQ(v, 0);
  // More contrast narrows the window from both ends: c = 63, k = 63.
  const auto steep = Tone(100, 150, 255, 0, 100);
  EXPECT_EQ(steep[62], 0);
  EXPECT_EQ(steep[63], 0);
  EXPECT_EQ(steep[192], 255);
  EXPECT_EQ(steep[128], (128 - 63) * 255 / 129);
  // Less contrast keeps the window and compresses the output to [-c, 255 + c].
  const auto flat = Tone(100, 50, 255, 0, 100);
  EXPECT_EQ(flat[0], 63);
  EXPECT_EQ(flat[255], 192);
  // Brightness shifts and clamps.
  EXPECT_EQ(Tone(200, 100, 255, 0, 100)[200], 255);
  EXPECT_EQ(Tone(0, 100, 255, 0, 100)[100], 0);
}

TEST(ModelToneTable, TellingEntriesAndWhatEachPageKindMaps) {
  const auto& front = BuiltInToneTable(ModelTable::Front);
  EXPECT_EQ(front[0], 13);
  EXPECT_EQ(front[256 + 128], 211);
  EXPECT_EQ(front[768 + 192], 238);
  EXPECT_EQ(BuiltInToneTable(ModelTable::Flatbed)[768 + 0], 23);
  EXPECT_EQ(BuiltInToneTable(ModelTable::Back)[512 + 64], 133);
  EXPECT_EQ(ChooseModelTable(0, 1), ModelTable::Flatbed);
  EXPECT_EQ(ChooseModelTable(4, 2), ModelTable::Back);
  EXPECT_EQ(ChooseModelTable(4, 1), ModelTable::Front);
  EXPECT_EQ(ChooseModelTable(1, 2), ModelTable::Front);

  ScanSettings s;
  s.Geometry.StripLines = 1;
  std::vector<std::uint8_t> strip = {0, 64, 128, 192, 255, 7};
  s.Geometry.OutBytesPerLine = 6;
  s.OutputBits = 8;
  auto grey = strip;
  ApplyModelToneTable(grey.data(), s, ModelTable::Front);
  EXPECT_EQ(grey, (std::vector<std::uint8_t>{27, 134, 195, 238, 255, front[768 + 7]}));
  s.OutputBits = 24;
  auto colour = strip;
  ApplyModelToneTable(colour.data(), s, ModelTable::Front);
  EXPECT_EQ(colour[0], 13);         // red 0
  EXPECT_EQ(colour[1], front[256 + 64]);   // green 64
  EXPECT_EQ(colour[2], front[512 + 128]);  // blue 128
  s.OutputBits = 1;
  auto bilevel = strip;
  ApplyModelToneTable(bilevel.data(), s, ModelTable::Front);
  EXPECT_EQ(bilevel, strip);
  // 48-bit: each little-endian sample by its high byte through its channel, both bytes low included.
  s.OutputBits = 48;
  std::vector<std::uint8_t> deep = {0xFF, 0x00, 0x00, 0x40, 0x34, 0x80};
  ApplyModelToneTable(deep.data(), s, ModelTable::Front);
  EXPECT_EQ(deep, (std::vector<std::uint8_t>{13, 13, front[256 + 64], front[256 + 64], front[512 + 128],
                                             front[512 + 128]}));
}

TEST(Bilevel, ThresholdsHalftoneRowsAndPacking) {
  ScanSettings s;
  s.Geometry.OutPixels = 16;
  s.Geometry.OutBytesPerLine = 2;
  s.ImageType = 0;
  std::vector<std::uint8_t> line(16, 200);
  line[0] = 127;
  line[1] = 128;
  std::vector<std::uint8_t> out(2);
  PackBilevel(out.data(), line.data(), s, 1);
  EXPECT_EQ(out[0], 0x80);
  // Halftone matrix 0: line 0 pixel 0 uses 127, pixel 9 uses 201 (column 1).
  s.ImageType = 1;
  s.HalftonePattern = 0;
  std::vector<std::uint8_t> grey(16, 0);
  grey[0] = 126;
  grey[8] = 127;
  grey[9] = 200;
  for (int i = 1; i < 8; ++i) grey[i] = 255;
  for (int i = 10; i < 16; ++i) grey[i] = 255;
  PackBilevel(out.data(), grey.data(), s, 1);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x40);
  // The row phase runs on across strips: line 8 of the page uses row 0 again.
  s.Geometry.LinesDone = 8;
  PackBilevel(out.data(), grey.data(), s, 1);
  EXPECT_EQ(out[1], 0x40);
  s.Geometry.LinesDone = 1;  // row 1 column 1 is 83
  PackBilevel(out.data(), grey.data(), s, 1);
  EXPECT_EQ(out[1], 0x00);

  s.Geometry.StripLines = 1;
  s.Geometry.OutBytesPerLine = 1;
  std::uint8_t four[2] = {0x1F, 0xE0};
  PackGray4(four, four, s);
  EXPECT_EQ(four[0], 0x1E);
  std::uint8_t bytes[3] = {0x00, 0x0F, 0xFF};
  InvertBytes(bytes, bytes, 1, 3, 1);
  EXPECT_EQ(bytes[1], 0xF0);
}

TEST(Scaling, WideningHalvesSteps) {
  ScanSettings s;
  s.OutputBits = 8;
  s.Geometry.ScanPixels = 100;
  s.Geometry.OutPixels = 199;
  std::vector<std::uint8_t> in(100), out(199);
  for (int i = 0; i < 100; ++i) in[i] = static_cast<std::uint8_t>(2 * i);
  ScaleLineUp(out.data(), in.data(), s, 1);
  for (int j = 0; j < 199; ++j) ASSERT_EQ(out[j], j) << j;  // alternately a source pixel and a mean
  EXPECT_EQ(out[198], in[99]);
}

TEST(Filters, FlatAreasStayFlat) {
  for (std::uint8_t mode : {1, 2, 3}) {
    ScanSettings s;
    s.OutputBits = 8;
    s.DescreenMode = mode;
    s.SharpenMode = 4;
    s.Geometry = {64, 64, 64, 64, 0, 0, 5, 0};
    PageState page;
    ASSERT_TRUE(AllocDescreenBuffers(s, page));
    ASSERT_TRUE(AllocSharpenBuffers(s, page));
    std::vector<std::uint8_t> strip(64 * 5, 90);
    DescreenFilter(strip.data(), strip.data(), s, page, 64);
    for (auto v : strip) ASSERT_EQ(v, 90) << int(mode);
    EXPECT_EQ(SharpenFilter(strip.data(), strip.data(), 4, s, page), 5u);
    for (auto v : strip) ASSERT_EQ(v, 90);
  }
}

// Worked values, computed by hand from the filters' definitions: a 4x4 mean (mode 1) or the
// 28-weight window (mode 2) over the line and the three before it, the first line standing in
// for lines before the page and the line's end padded with its last two pixels.
TEST(Filters, DescreenWorkedValues) {
  struct Case { std::uint8_t mode; std::vector<std::uint8_t> expected; };
  const Case cases[] = {{1, {12, 24, 32, 40, 28, 40, 48, 56}}, {2, {10, 24, 35, 40, 19, 33, 44, 49}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    ScanSettings s;
    s.OutputBits = 8;
    s.DescreenMode = c.mode;
    s.Geometry = {4, 4, 4, 4, 0, 0, 2, 0};
    PageState page;
    ASSERT_TRUE(AllocDescreenBuffers(s, page));
    std::vector<std::uint8_t> strip = {0, 16, 32, 48, 64, 80, 96, 112};
    DescreenFilter(strip.data(), strip.data(), s, page, 4);
    EXPECT_EQ(strip, c.expected);
  }
}

// Level 4 sharpening (15 x centre - 8 neighbours, over 7, truncated, clamped): the delivered
// line k is line k - 1 between its neighbours, line 0 standing in above the page; the values
// carry over a strip join unchanged.
TEST(Filters, SharpenWorkedValuesAcrossAStripJoin) {
  const std::vector<std::uint8_t> page_lines = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  const std::vector<std::uint8_t> expected = {5, 20, 34, 0, 7, 21, 35, 50, 64};
  for (std::uint32_t first_strip : {3u, 1u, 2u}) {
    SCOPED_TRACE(first_strip);
    ScanSettings s;
    s.OutputBits = 8;
    s.SharpenMode = 4;
    s.Geometry = {3, 3, 3, 3, 0, 0, first_strip, 0};
    PageState page;
    ASSERT_TRUE(AllocSharpenBuffers(s, page));
    std::vector<std::uint8_t> strip = page_lines;
    EXPECT_EQ(SharpenFilter(strip.data(), strip.data(), 4, s, page), first_strip);
    if (first_strip < 3) {
      s.Geometry.StripLines = 3 - first_strip;
      SharpenFilter(strip.data() + 3 * first_strip, strip.data() + 3 * first_strip, 4, s, page);
    }
    EXPECT_EQ(strip, expected);
  }
}

}  // namespace
}  // namespace pw::isis::testing
