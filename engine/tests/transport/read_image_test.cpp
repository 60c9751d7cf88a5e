// Image reads through ReadImage: every byte of a page, page ends with byte counts, multifeeds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim_transport_fixture.h"
#include "simscanner/page_image.h"

namespace pw::engine::testing {
namespace {

// At one byte per pixel a line is 1000 bytes, so one side of the sheet is 1000 × 300 = 300000
// bytes.
constexpr std::uint32_t kPixels = 1000;  // one byte per pixel
constexpr std::uint32_t kSheetLines = 300;  // a sheet of one inch at 300 dpi

// This must match the grey 8-bit window of WindowShape so that ExpectedLine rebuilds the bytes the
// device sends.
simscanner::LineFormat GreyFormat() {
  simscanner::LineFormat format;
  format.kind = simscanner::PixelKind::Gray8;
  format.pixels = kPixels;
  return format;
}

class TransportReadImageTest : public SimTransportTest {
 protected:
  // LoadSheets answers one id per sheet; the first is kept for ExpectedLine.
  void LoadOneSheet() {
    simscanner::SheetSpec sheet;
    sheet.length = kSheetLines;
    sheet_ = server().LoadSheets({sheet}).front();
  }

  // The page's bytes must be the device's lines of that side, in order.
  void ExpectLines(const std::vector<std::uint8_t>& bytes, simscanner::Side side) {
    // A page of partial lines would make the line-by-line comparison meaningless, so it is
    // rejected first.
    ASSERT_EQ(bytes.size() % kPixels, 0u);
    for (std::uint32_t line = 0; line < bytes.size() / kPixels; ++line) {
      const std::vector<std::uint8_t> expected = simscanner::ExpectedLine(GreyFormat(), sheet_, side, line);
      ASSERT_EQ(std::memcmp(bytes.data() + std::size_t{line} * kPixels, expected.data(), kPixels), 0)
          << "line " << line;
    }
  }

  // Stays 0 until LoadOneSheet has run.
  std::uint32_t sheet_ = 0;
};

// The window asks for 400 lines but the sheet has 300, so the reads end at the sheet's end with
// kErrorEndOfPage. With 64017-byte blocks, four full reads give 256068 bytes and the fifth gets
// the last 43932.
TEST_F(TransportReadImageTest, SimplexPageEndsWithItsByteCount) {
  LoadOneSheet();
  WindowShape shape;
  shape.pixels = kPixels;
  shape.lines = 400;  // longer than the sheet
  StartScan(shape);
  const std::uint32_t block = kPixels * 64 + 17;  // blocks cut lines anywhere
  std::vector<std::uint8_t> page;
  std::vector<std::uint8_t> buffer(block);
  // The bound of 100 reads turns a missing page end into a failure instead of an endless loop.
  for (int reads = 0;; ++reads) {
    ASSERT_LT(reads, 100) << "no page end";
    std::uint32_t got = 0;
    // A null rear pointer reads one side; got is set on failure too, so the bytes are appended
    // before ok is checked.
    const bool ok = io().ReadImage(buffer.data(), nullptr, block, data_type::kImage, &got);
    page.insert(page.end(), buffer.begin(), buffer.begin() + got);
    if (ok) {
      EXPECT_EQ(got, block);
      continue;
    }
    EXPECT_EQ(io().error(), kErrorEndOfPage);
    EXPECT_EQ(got, kPixels * kSheetLines % block);
    break;
  }
  EXPECT_EQ(page.size(), std::size_t{kPixels} * kSheetLines);
  ExpectLines(page, simscanner::Side::Front);
}

// With duplex the descriptor carries 800 lines, twice the shape's 400. Each side-read asks for
// 250000 bytes, and the second call gets the 100000 left for the front.
TEST_F(TransportReadImageTest, BothSidesWithDifferentPageEndSizesFail) {
  LoadOneSheet();
  WindowShape shape;
  shape.pixels = kPixels;
  shape.lines = 400;
  shape.duplex = true;
  StartScan(shape);
  // The stream carries 600 lines; 250 lines per side-read leave 100 lines for
  // the front and nothing for the rear at the second call.
  const std::uint32_t length = kPixels * 250;
  std::vector<std::uint8_t> front(length), rear(length);
  std::uint32_t got = 0;
  ASSERT_TRUE(io().ReadImage(front.data(), rear.data(), length, data_type::kImage, &got)) << io().error();
  EXPECT_EQ(got, length);
  EXPECT_FALSE(io().ReadImage(front.data(), rear.data(), length, data_type::kImage, &got));
  EXPECT_EQ(io().error(), kErrorEndOfPage);
  EXPECT_EQ(got, kPixels * 100);
}

// A sense error on READ that is not a page end fails at once with the decoded error. got starts at
// 99 to show it is reset to 0, and only two commands reach the device.
TEST_F(TransportReadImageTest, FrontFailureOutsideThePageEndsDoesNotReadTheRear) {
  LoadOneSheet();
  WindowShape shape;
  shape.pixels = kPixels;
  shape.duplex = true;
  StartScan(shape);
  server().InjectFault(SenseFault(opcode::kRead10, 4, 0x6000));
  const std::uint32_t before = server().Status().commands;
  std::vector<std::uint8_t> front(kPixels), rear(kPixels);
  std::uint32_t got = 99;
  EXPECT_FALSE(io().ReadImage(front.data(), rear.data(), kPixels, data_type::kImage, &got));
  EXPECT_EQ(io().error(), 2007u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(server().Status().commands - before, 2u) << "READ and REQUEST SENSE only";
}

// With this sense the block is still delivered whole, yet the call fails with the decoded error.
TEST_F(TransportReadImageTest, RecordedErrorKeepsTheDataAndFails) {
  LoadOneSheet();
  WindowShape shape;
  shape.pixels = kPixels;
  StartScan(shape);
  server().InjectFault(SenseFault(opcode::kRead10, 0, 0x800B));
  std::vector<std::uint8_t> front(kPixels);
  std::uint32_t got = 0;
  EXPECT_FALSE(io().ReadImage(front.data(), nullptr, kPixels, data_type::kImage, &got));
  EXPECT_EQ(io().error(), kErrorRecorded1);
  EXPECT_EQ(got, kPixels);
}

// With the check window, the multifeed sense on TEST UNIT READY is held back: the next ReadImage
// delivers the good block, fails with kErrorMultifeed and clears the deferral, and the read after
// it succeeds.
TEST_F(TransportReadImageTest, MultifeedBeforeTheFirstReadIsDeliveredByIt) {
  LoadOneSheet();
  WindowShape shape;
  shape.pixels = kPixels;
  shape.multifeed_check = true;
  StartScan(shape);
  server().InjectFault(SenseFault(opcode::kTestUnitReady, 3, 0x8005));
  EXPECT_TRUE(io().TestUnitReady()) << "held back until the first image read";
  EXPECT_TRUE(io().multifeed_deferred());
  std::vector<std::uint8_t> front(kPixels);
  std::uint32_t got = 0;
  EXPECT_FALSE(io().ReadImage(front.data(), nullptr, kPixels, data_type::kImage, &got));
  EXPECT_EQ(io().error(), kErrorMultifeed);
  EXPECT_EQ(got, kPixels) << "the block itself is good";
  EXPECT_FALSE(io().multifeed_deferred());
  EXPECT_TRUE(io().ReadImage(front.data(), nullptr, kPixels, data_type::kImage, &got)) << io().error();
}

// Without the check bit in the window, the same sense fails TEST UNIT READY itself.
TEST_F(TransportReadImageTest, WithoutTheCheckWindowAMultifeedFailsAtOnce) {
  LoadOneSheet();
  WindowShape shape;
  shape.pixels = kPixels;
  StartScan(shape);
  server().InjectFault(SenseFault(opcode::kTestUnitReady, 3, 0x8005));
  EXPECT_FALSE(io().TestUnitReady());
  EXPECT_EQ(io().error(), kErrorMultifeed);
}

// Full-speed devices are read in pieces; the bytes must come out the same.
class TransportFullSpeedReadImageTest : public TransportReadImageTest {
 protected:
  // This replaces SimTransportTest::SetUp instead of calling it, building its own server with
  // speed 1 and its own serial; the inherited TearDown still drops the transport before the
  // scanner.
  void SetUp() override {
    simscanner::DeviceOptions options;
    options.serial = "FULLSPEED";
    options.speed = 1;
    server_ = std::make_unique<simscanner::SimServer>(options);
    InstallSimulatedScanner("0000", options.serial);
    record_ = FindRecord(options.serial);
    io_ = std::make_unique<CUsbIO>();
    ASSERT_TRUE(io_->InitializeDevice(record_)) << io_->error();
  }
};

// A full-speed link reports 12; the 300000-byte page is read as one 204800-byte piece and 95200
// more, yet the call returns the whole length.
TEST_F(TransportFullSpeedReadImageTest, LargeReadIsSplitAndWhole) {
  EXPECT_EQ(io().connection_speed(), 12u);
  LoadOneSheet();
  WindowShape shape;
  shape.pixels = kPixels;
  shape.lines = kSheetLines;
  StartScan(shape);
  const std::uint32_t length = kPixels * kSheetLines;  // more than one 204800-byte piece
  std::vector<std::uint8_t> page(length);
  std::uint32_t got = 0;
  ASSERT_TRUE(io().ReadImage(page.data(), nullptr, length, data_type::kImage, &got)) << io().error();
  EXPECT_EQ(got, length);
  ExpectLines(page, simscanner::Side::Front);
}

}  // namespace
}  // namespace pw::engine::testing
