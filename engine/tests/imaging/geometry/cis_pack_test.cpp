// Contact sensor packs: segment and section tables, windows, reversal and bounds refusals.
#include <gtest/gtest.h>

#include <numeric>

#include "imaging/geometry/bolt_cis_pack.h"
#include "imaging/geometry/ls7200_cis_pack.h"
#include "vector_sink.h"

namespace pw::engine::geometry {
namespace {

using fixture::Bytes;
using fixture::RunBlock;

BoltCisPackBlock Bolt(std::uint32_t resolution, std::uint32_t pixel_size, std::uint32_t left,
                      std::uint32_t pixels, bool reverse = false) {
  BoltCisPackBlock block{};
  block.dwResolution = resolution;
  block.dwPixelSize = pixel_size;
  block.dwLeft = left;
  block.dwPixels = pixels;
  block.blReverse = reverse ? 1 : 0;
  return block;
}

// A source line whose byte i tells i (as 16-bit values, low byte first).
std::vector<std::uint16_t> IndexLine(std::size_t bytes) {
  std::vector<std::uint16_t> line(bytes);
  std::iota(line.begin(), line.end(), std::uint16_t{0});
  return line;
}

// Runs a pack over the low and high bytes of an index line and gives the
// source index of every output byte.
std::vector<std::uint16_t> SourceIndexes(const BoltCisPack& stage, std::size_t line_bytes) {
  const std::vector<std::uint16_t> index = IndexLine(line_bytes);
  Bytes low(line_bytes), high(line_bytes);
  for (std::size_t i = 0; i < line_bytes; ++i) {
    low[i] = static_cast<std::uint8_t>(index[i]);
    high[i] = static_cast<std::uint8_t>(index[i] >> 8);
  }
  BoltCisPack copy = stage;
  const Bytes lo = RunBlock(copy, low);
  const Bytes hi = RunBlock(copy, high);
  std::vector<std::uint16_t> out(lo.size());
  for (std::size_t i = 0; i < lo.size(); ++i) out[i] = static_cast<std::uint16_t>(lo[i] | hi[i] << 8);
  return out;
}

TEST(BoltCisPack, LaysTheThreeSegmentsSideBySide) {
  BoltCisPack stage;
  ASSERT_FALSE(stage.Prepare(Bolt(300, 1, 0, 2580)));
  const auto out = SourceIndexes(stage, 2580);
  ASSERT_EQ(out.size(), 2580u);
  // Pixel k of segment s is source pixel 3k + s; segments are 860 pixels.
  const std::pair<std::size_t, std::uint16_t> picks[] = {
      {0, 0}, {1, 3}, {859, 2577}, {860, 1}, {861, 4}, {1720, 2}, {2579, 2579}};
  for (const auto& [at, source] : picks) EXPECT_EQ(out[at], source) << "output byte " << at;
}

TEST(BoltCisPack, WindowAndReversalMoveWholePixels) {
  BoltCisPack forward;
  ASSERT_FALSE(forward.Prepare(Bolt(300, 3, 1, 2)));
  // Pixels 1 and 2 of segment 0: source pixels 3 and 6, three bytes each.
  EXPECT_EQ(SourceIndexes(forward, 3 * 2580), (std::vector<std::uint16_t>{9, 10, 11, 18, 19, 20}));

  BoltCisPack reversed;
  ASSERT_FALSE(reversed.Prepare(Bolt(300, 3, 1, 2, true)));
  // Reversed, pixel 1 is unpacked pixel 2578 (segment 2, pixel 858: source
  // pixel 2576) and pixel 2 is 2577 (source 2573); bytes keep their order.
  EXPECT_EQ(SourceIndexes(reversed, 3 * 2580),
            (std::vector<std::uint16_t>{7728, 7729, 7730, 7719, 7720, 7721}));
}

TEST(BoltCisPack, At600DpiASourceLineIs5160Pixels) {
  BoltCisPack stage;
  ASSERT_FALSE(stage.Prepare(Bolt(600, 3, 0, 5160)));
  EXPECT_TRUE(RunBlock(stage, Bytes(5160 * 3 - 1, 1)).empty());
  EXPECT_EQ(RunBlock(stage, Bytes(2 * 5160 * 3 + 5, 1)).size(), 2u * 5160 * 3);
}

TEST(BoltCisPack, RefusesWindowsOutsideTheSensor) {
  const BoltCisPackBlock blocks[] = {Bolt(300, 1, 1, 2580), Bolt(600, 3, 5160, 1),
                                     Bolt(600, 1, 0xFFFFFFFFu, 2), Bolt(300, 0, 0, 10)};
  for (const BoltCisPackBlock& block : blocks) {
    BoltCisPack stage;
    EXPECT_EQ(stage.Prepare(block), kParameterFault);
  }
}

Ls7200CisPackBlock Sections(std::uint32_t per_section, std::uint32_t bytes, std::uint32_t left,
                            std::uint32_t pixels) {
  Ls7200CisPackBlock block{};
  block.dwPixelsPerSection = per_section;
  block.dwBytesPerPixel = bytes;
  block.dwLeft = left;
  block.dwPixels = pixels;
  block.blNotReorderSection = 1;
  block.blNotCutUnUsedPixels = 1;
  return block;
}

Ls7200CisPackBlock WithCuts(Ls7200CisPackBlock block, std::uint8_t left, std::uint8_t right) {
  block.blNotCutUnUsedPixels = 0;
  for (auto& cut : block.bCutSection) {
    cut[0] = left;
    cut[1] = right;
  }
  return block;
}

Ls7200CisPackBlock WithOrder(Ls7200CisPackBlock block, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                             std::uint8_t d) {
  block.blNotReorderSection = 0;
  block.bSectionOrder[0] = a;
  block.bSectionOrder[1] = b;
  block.bSectionOrder[2] = c;
  block.bSectionOrder[3] = d;
  return block;
}

Ls7200CisPackBlock Reversed(Ls7200CisPackBlock block) {
  block.blReverse = 1;
  return block;
}

struct SectionCase {
  const char* name;
  Ls7200CisPackBlock block;
  Bytes expected;  // of a source line whose bytes are 0, 1, 2 ...
};

TEST(Ls7200CisPack, UnpacksReordersAndCutsSections) {
  const SectionCase cases[] = {
      {"plain", Sections(4, 1, 0, 16), {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
      {"cut one pixel each side", WithCuts(Sections(4, 1, 0, 8), 1, 1), {4, 8, 5, 9, 6, 10, 7, 11}},
      {"sections reordered", WithOrder(Sections(4, 1, 0, 16), 3, 2, 1, 0),
       {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}},
      // Two bytes a pixel: the second byte comes from the second plane.
      {"two planes", Sections(2, 2, 0, 8), {0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15}},
      {"reversed by pixel", Reversed(Sections(2, 2, 0, 8)),
       {7, 15, 3, 11, 6, 14, 2, 10, 5, 13, 1, 9, 4, 12, 0, 8}},
      // Fewer kept pixels than the window: the rest of the line is white.
      {"window past the kept pixels", WithCuts(Sections(4, 1, 6, 4), 1, 1), {7, 11, 0xFF, 0xFF}},
      {"window beyond them", WithCuts(Sections(4, 1, 9, 2), 1, 1), {0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ls7200CisPack stage;
    ASSERT_FALSE(stage.Prepare(c.block));
    const std::size_t line = 4u * c.block.dwPixelsPerSection * c.block.dwBytesPerPixel;
    Bytes two_lines(2 * line);
    for (std::size_t i = 0; i < two_lines.size(); ++i) two_lines[i] = static_cast<std::uint8_t>(i % line);
    Bytes expected = c.expected;
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(RunBlock(stage, two_lines), expected);
  }
}

TEST(Ls7200CisPack, RefusesCutsWiderThanASectionAndUnknownSections) {
  const Ls7200CisPackBlock blocks[] = {WithCuts(Sections(4, 1, 0, 4), 3, 2),
                                       WithOrder(Sections(4, 1, 0, 4), 0, 1, 2, 4)};
  for (const Ls7200CisPackBlock& block : blocks) {
    Ls7200CisPack stage;
    EXPECT_EQ(stage.Prepare(block), kParameterFault);
  }
}

}  // namespace
}  // namespace pw::engine::geometry
