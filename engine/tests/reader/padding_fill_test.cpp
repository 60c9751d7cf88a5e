// The page-end fill for each scan mode and depth, and ReadScanEx's lines and untouched bytes.
#include <gtest/gtest.h>

#include "pw5150/scan_read.h"
#include "reader/padding_fill.h"
#include "reader_fixture.h"

namespace pw::engine::testing {
namespace {

TEST(BackgroundPaddingFill, LaysTheValueOutAsThePixelsOfTheMode) {
  struct Case {
    std::uint8_t mode, bits;
    std::size_t size;
    std::vector<std::uint8_t> expected;  // 0x5A: left as it was
  };
  const std::array<std::uint8_t, 3> v{0x10, 0x20, 0x30};
  const Case cases[] = {
      {2, 16, 5, {0x10, 0, 0x10, 0, 0x5A}},
      {3, 24, 8, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x5A, 0x5A}},
      {4, 48, 7, {0x10, 0, 0x20, 0, 0x30, 0, 0x5A}},
      {6, 24, 8, {0x10, 0x10, 0x10, 0x10, 0x20, 0x30, 0x5A, 0x5A}},
      {2, 8, 3, {0x10, 0x10, 0x10}},
      {0, 1, 2, {0x10, 0x10}},
      {3, 8, 2, {0x10, 0x10}},  // colour at a depth of no group: byte 0 everywhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " bits " << int(c.bits));
    std::vector<std::uint8_t> buffer(c.size, 0x5A);
    FillBackgroundPadding(buffer.data(), buffer.size(), v, c.mode, c.bits);
    EXPECT_EQ(buffer, c.expected);
  }
}

TEST_F(ReaderTest, ReadScanExCountsWholeLinesAndLeavesUnwrittenBytes) {
  ScanJobState& job = Job();
  job.APScanParameter.ScanMode = 3;
  job.APScanParameter.BitPerPixel = 24;
  job.APScanParameter.PixelNum = 2;  // 6 bytes a line
  StartFrontPage();
  Image(Bytes(1, 14));
  PageEnd();
  std::vector<std::uint8_t> buffer(22, 0);
  pw5150::ScanBufferInfo info{buffer.data(), 22, 0, 0};
  EXPECT_EQ(ReadScanEx(&info), 1);
  EXPECT_EQ(info.dwEffectiveBytes, 14u);
  EXPECT_EQ(info.dwLines, 2u);
  // 8 bytes after the page: two whole colour triplets, and 0xAA in the tail.
  EXPECT_EQ(buffer, Join(Bytes(1, 14), {0xF1, 0xF2, 0xF3, 0xF1, 0xF2, 0xF3, 0xAA, 0xAA}));
}

TEST_F(ReaderTest, ReadScanExLeavesTheFillWhereNoSideIsWritten) {
  // The rear alone is wanted but there is no rear to read: nothing lands in the buffer.
  Layout(4, true, /*paired=*/true, /*rear_only=*/true);
  ResetReaderForFrontPage(Job(), &front_, nullptr, kPaper);
  Image(Bytes(1, 8));
  std::vector<std::uint8_t> buffer(8, 0);
  pw5150::ScanBufferInfo info{buffer.data(), 8, 0, 0};
  ReadScanEx(&info);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(8, 0xAA));
}

TEST_F(ReaderTest, ReadScanExWithoutWholeBytesPerLineCountsNoLines) {
  Job().APScanParameter.PixelNum = 0;
  StartFrontPage();
  Image(Bytes(1, 8));
  std::vector<std::uint8_t> buffer(8);
  pw5150::ScanBufferInfo info{buffer.data(), 8, 99, 0};
  EXPECT_EQ(ReadScanEx(&info), 1);
  EXPECT_EQ(info.dwEffectiveBytes, 8u);
  EXPECT_EQ(info.dwLines, 0u);
}

TEST_F(ReaderTest, ReadScanGivesTheFrontSideOfAPairedJob) {
  Layout(4, true, /*paired=*/true);
  StartFrontPage();
  ImageBothSides(Bytes(1, 8), Bytes(101, 8));
  std::vector<std::uint8_t> buffer(8);
  EXPECT_EQ(ReadScan(nullptr, buffer.data(), 8), 1);
  EXPECT_EQ(buffer, Bytes(1, 8));
}

}  // namespace
}  // namespace pw::engine::testing
