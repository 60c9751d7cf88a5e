// Cutting margins and top lines, and aligning the colour rows of a sensor.
#include <gtest/gtest.h>

#include "imaging/geometry/cut_image.h"
#include "imaging/geometry/line_difference.h"
#include "vector_sink.h"

namespace pw::engine::geometry {
namespace {

using fixture::Bytes;
using fixture::Pattern;
using fixture::RunBlock;
using fixture::RunPage;

CutImageBlock Cut(std::uint32_t pixel, std::uint32_t left, std::uint32_t right, std::uint32_t top,
                  bool delay = false, bool color = false, bool one_bit = false) {
  CutImageBlock block{};
  block.blColor = color ? 1 : 0;
  block.blOneBit = one_bit ? 1 : 0;
  block.blDelayCutTop = delay ? 1 : 0;
  block.Pixel = pixel;
  block.dwCutLeft = left;
  block.dwCutRight = right;
  block.dwCutTop = top;
  return block;
}

// A page of `lines` lines of `width` bytes, each byte its line number.
Bytes NumberedLines(std::size_t width, std::size_t lines) {
  Bytes page;
  for (std::size_t i = 0; i < lines; ++i) page.insert(page.end(), width, static_cast<std::uint8_t>(i));
  return page;
}

struct CutCase {
  const char* name;
  CutImageBlock block;
  Bytes input;
  Bytes expected;
};

TEST(CutImage, KeepsTheBytesBetweenTheMargins) {
  const CutCase cases[] = {
      {"grey", Cut(6, 1, 2, 0), {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}, {1, 2, 3, 11, 12, 13}},
      {"colour triples", Cut(3, 1, 1, 0, false, true), {0, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 4, 5}},
      // 16 one-bit pixels are 2 bytes; cutting 8 on the left leaves the second.
      {"one bit", Cut(16, 8, 0, 0, false, false, true), {0xAA, 0x55, 0x0F, 0xF0}, {0x55, 0xF0}},
      {"nothing cut", Cut(2, 0, 0, 0), {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"all cut", Cut(2, 1, 1, 0), {1, 2, 3, 4}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CutImage stage;
    ASSERT_FALSE(stage.Prepare(c.block));
    EXPECT_EQ(RunBlock(stage, c.input), c.expected);
  }
}

TEST(CutImage, CutTopDropsTheFirstLinesOfThePageAcrossBlocks) {
  const Bytes page = NumberedLines(4, 16);
  for (const std::size_t lines : {1u, 3u, 16u}) {
    SCOPED_TRACE(lines);
    CutImage stage;
    ASSERT_FALSE(stage.Prepare(Cut(4, 1, 1, 10)));
    // Lines 10..15 remain, two bytes each.
    Bytes expected;
    for (std::uint8_t i = 10; i < 16; ++i) expected.insert(expected.end(), 2, i);
    EXPECT_EQ(RunPage(stage, page, 4, lines), expected);
    // The next page loses its first lines again.
    stage.Reset();
    EXPECT_EQ(RunPage(stage, page, 4, lines), expected);
  }
}

TEST(CutImage, DelayedCutTopDropsTheLastLinesOfThePage) {
  const Bytes page = NumberedLines(4, 16);
  for (const std::size_t lines : {1u, 3u, 16u}) {
    SCOPED_TRACE(lines);
    CutImage stage;
    ASSERT_FALSE(stage.Prepare(Cut(4, 1, 1, 10, true)));
    Bytes expected;
    for (std::uint8_t i = 0; i < 6; ++i) expected.insert(expected.end(), 2, i);
    EXPECT_EQ(RunPage(stage, page, 4, lines), expected);
    // A reset empties the ring: no line of the last page leaks into the next.
    stage.Reset();
    EXPECT_EQ(RunPage(stage, NumberedLines(4, 11), 4, lines), Bytes(2, 0));
  }
}

TEST(CutImage, RefusesCutsWiderThanTheLine) {
  // 0xFFFFFFFF + 2 wraps to 1 in 32 bits; the cut must still be refused.
  for (const CutImageBlock& block : {Cut(6, 4, 3, 0), Cut(6, 0xFFFFFFFFu, 2, 0), Cut(0, 1, 0, 0)}) {
    CutImage stage;
    EXPECT_EQ(stage.Prepare(block), kParameterFault);
  }
}

LineDifferenceBlock Skips(std::uint32_t pixel, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  LineDifferenceBlock block{};
  block.Pixel = pixel;
  block.dwSkipLines[0] = red;
  block.dwSkipLines[1] = green;
  block.dwSkipLines[2] = blue;
  return block;
}

// Line i of `pixels` pixels: red i, green 100 + i, blue 200 + i, plus the pixel index.
Bytes ColourLines(std::size_t pixels, std::size_t lines) {
  Bytes page;
  for (std::size_t i = 0; i < lines; ++i) {
    for (std::size_t p = 0; p < pixels; ++p) {
      page.push_back(static_cast<std::uint8_t>(i + p));
      page.push_back(static_cast<std::uint8_t>(100 + i + p));
      page.push_back(static_cast<std::uint8_t>(200 + i + p));
    }
  }
  return page;
}

// Output line k: red of input line skip[0] + k, green of skip[1] + k, blue of skip[2] + k.
Bytes Aligned(std::size_t pixels, const LineDifferenceBlock& block, std::size_t lines) {
  Bytes page;
  for (std::size_t k = 0; k < lines; ++k) {
    for (std::size_t p = 0; p < pixels; ++p) {
      page.push_back(static_cast<std::uint8_t>(block.dwSkipLines[0] + k + p));
      page.push_back(static_cast<std::uint8_t>(100 + block.dwSkipLines[1] + k + p));
      page.push_back(static_cast<std::uint8_t>(200 + block.dwSkipLines[2] + k + p));
    }
  }
  return page;
}

TEST(LineDifference, FirstOutputComesWithTheLineOfTheLargestSkip) {
  LineDifference stage;
  const LineDifferenceBlock block = Skips(2, 0, 4, 8);
  ASSERT_FALSE(stage.Prepare(block));
  const Bytes page = ColourLines(2, 12);
  EXPECT_TRUE(RunBlock(stage, Bytes(page.begin(), page.begin() + 8 * 6)).empty());
  EXPECT_EQ(RunBlock(stage, Bytes(page.begin() + 8 * 6, page.begin() + 9 * 6)), Aligned(2, block, 1));
}

TEST(LineDifference, AlignsChannelsWhateverTheBlocks) {
  const LineDifferenceBlock blocks[] = {Skips(3, 0, 4, 8), Skips(3, 8, 4, 0), Skips(3, 2, 2, 5),
                                        Skips(3, 1, 0, 0)};
  for (const LineDifferenceBlock& block : blocks) {
    const std::uint32_t most = std::max({block.dwSkipLines[0], block.dwSkipLines[1], block.dwSkipLines[2]});
    for (const std::size_t lines : {1u, 4u, 20u}) {
      SCOPED_TRACE(::testing::Message() << block.dwSkipLines[0] << "," << block.dwSkipLines[1] << ","
                                        << block.dwSkipLines[2] << " in blocks of " << lines);
      LineDifference stage;
      ASSERT_FALSE(stage.Prepare(block));
      EXPECT_EQ(RunPage(stage, ColourLines(3, 20), 9, lines), Aligned(3, block, 20 - most));
      stage.Reset();
      EXPECT_EQ(RunPage(stage, ColourLines(3, 20), 9, lines), Aligned(3, block, 20 - most));
    }
  }
}

TEST(LineDifference, WithoutSkipsEveryLinePassesIncludingTheFirst) {
  LineDifference stage;
  ASSERT_FALSE(stage.Prepare(Skips(2, 0, 0, 0)));
  const Bytes page = ColourLines(2, 5);
  EXPECT_EQ(RunPage(stage, page, 6, 2), page);
}

}  // namespace
}  // namespace pw::engine::geometry
