// ReadBackground against the simulated scanner (READ 0x9B) in each side layout, its reuse, its failures, and GetBackgroundRaster.
#include <gtest/gtest.h>

#include <cstring>

#include "background/background_export.h"
#include "background/background_raster.h"
#include "background/background_signal.h"
#include "background/background_state.h"
#include "devices/engine_devices.h"
#include "model/scanner.h"
#include "pw5150/scan_read.h"
#include "scan/scan_job_state.h"
#include "simscanner/command_fault.h"
#include "simscanner/page_image.h"
#include "support/opened_engine_fixture.h"
#include "transport/command_block.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::testing {
namespace {

using simscanner::Side;

constexpr std::uint16_t kPixels = 64;
constexpr std::uint8_t kLines = 4;

ScanParameter GrayWindow(std::uint8_t method) {
  ScanParameter p{};
  p.Width = kPixels;  // 1/300 inch at 300 dpi: one pixel each
  p.Length = 100;
  p.PixelNum = kPixels;
  p.LineNum = 100;
  p.ScanMode = 2;
  p.BitPerPixel = 8;
  p.ScanMethod = method;
  p.XRes = p.YRes = 300;
  p.byBackgroundLines = kLines;
  return p;
}

std::vector<std::uint8_t> Lines(Side side) {
  simscanner::LineFormat format;
  format.kind = simscanner::PixelKind::Gray8;
  format.pixels = kPixels;
  const std::vector<std::uint8_t> line = simscanner::BackgroundLine(format, side);
  std::vector<std::uint8_t> out;
  for (int l = 0; l < kLines; ++l) out.insert(out.end(), line.begin(), line.end());
  return out;
}

class ReadBackgroundTest : public OpenedEngineTest {
 protected:
  // The job as the I/O thread sees it: the caller's window, the device's copy
  // of it, and that copy sent as the SET WINDOW of the sheet.
  void Prepare(std::uint8_t user_method, std::uint8_t scan_method) {
    ScanJobState& job = Job();
    job.APScanParameter = GrayWindow(user_method);
    job.IOScanParameter = GrayWindow(scan_method);
    std::uint8_t data[79] = {};
    data[7] = 71;
    WindowDescriptor descriptor{};
    CurrentModel()->GetWindowDescriptor(descriptor, job.IOScanParameter);
    std::memcpy(data + 8, descriptor.data(), descriptor.size());
    ASSERT_TRUE(CurrentTransport()->SetWindow(data, sizeof data)) << CurrentTransport()->error();
  }

  // What GetBackgroundRaster gives with a job open.
  std::vector<std::uint8_t> Raster(std::size_t size = 4 * kPixels * kLines) {
    Job().APJobWorking = true;
    std::vector<std::uint8_t> out(size, 0x5A);
    EXPECT_EQ(GetBackgroundRaster(out.data(), static_cast<std::uint32_t>(out.size())), 1);
    Job().APJobWorking = false;
    return out;
  }
};

std::vector<std::uint8_t> Then(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b, std::size_t size) {
  a.insert(a.end(), b.begin(), b.end());
  a.resize(size, 0x5A);
  return a;
}

TEST_F(ReadBackgroundTest, TakesTheDevicesLinesInEachSideLayout) {
  struct Case {
    const char* name;
    std::uint8_t user, scan;
    std::vector<std::uint8_t> front, rear;
  };
  const Case cases[] = {
      {"front side", 1, 1, Lines(Side::Front), {}},
      {"rear side", 5, 5, Lines(Side::Rear), {}},
      {"both sides", 4, 4, Lines(Side::Front), Lines(Side::Rear)},
      {"rear-only job scanned as duplex", 5, 4, Lines(Side::Rear), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetBackground(Job());
    Prepare(c.user, c.scan);
    EXPECT_EQ(ReadBackground(Job()), 1);
    EXPECT_FALSE(Background().failed);
    const std::size_t size = 4 * kPixels * kLines;
    EXPECT_EQ(Raster(size), Then(c.front, c.rear, size));
  }
}

TEST_F(ReadBackgroundTest, DuringTheRearPageTheRearRasterAloneIsGiven) {
  Prepare(4, 4);
  ReadBackground(Job());
  Job().RearPagePending = true;
  // With the job open the raster is given as it stands, without waiting.
  ClearBackgroundFlags();
  EXPECT_EQ(Raster(kPixels * kLines), Lines(Side::Rear));
  // A short buffer takes what fits, never more.
  std::vector<std::uint8_t> rear = Lines(Side::Rear);
  EXPECT_EQ(Raster(10), std::vector<std::uint8_t>(rear.begin(), rear.begin() + 10));
  Job().RearPagePending = false;
}

TEST_F(ReadBackgroundTest, TheSameSettingsReuseTheRasterWithoutDeviceIo) {
  Prepare(1, 1);
  ReadBackground(Job());
  const std::uint32_t commands = Commands();
  ReadBackground(Job());
  EXPECT_EQ(Commands(), commands);

  // A changed gamma table captures it again.
  Job().GammaChanged = true;
  ReadBackground(Job());
  EXPECT_GT(Commands(), commands);
  EXPECT_FALSE(Job().GammaChanged);
}

TEST_F(ReadBackgroundTest, AFailedReadLeavesZerosAndTheNextPageReadsAgain) {
  Prepare(4, 4);
  simscanner::CommandFault fault;
  fault.opcode = opcode::kRead10;
  fault.data_type = data_type::kBackgroundRaster;
  fault.sense_key = 4;  // hardware error
  fault.asc = 0x4400;
  server().InjectFault(fault);
  EXPECT_EQ(ReadBackground(Job()), 1);  // the page goes on
  EXPECT_TRUE(Background().failed);
  EXPECT_EQ(Raster(2 * kPixels * kLines), std::vector<std::uint8_t>(2 * kPixels * kLines, 0));

  const std::uint32_t commands = Commands();
  ReadBackground(Job());
  EXPECT_GT(Commands(), commands);
  EXPECT_FALSE(Background().failed);
  EXPECT_EQ(Raster(2 * kPixels * kLines), Then(Lines(Side::Front), Lines(Side::Rear), 2 * kPixels * kLines));
}

TEST_F(ReadBackgroundTest, ARasterNeverOverrunsTheCallersWindow) {
  // The device window is wider than the caller's: the raster keeps the caller's size.
  Prepare(1, 1);
  Job().APScanParameter.PixelNum = kPixels / 2;
  ReadBackground(Job());
  EXPECT_EQ(Background().per_side_size, kPixels / 2 * kLines);
  EXPECT_EQ(Background().buffer.size(), kPixels / 2 * kLines);
  const std::vector<std::uint8_t> lines = Lines(Side::Front);
  EXPECT_EQ(Raster(kPixels / 2 * kLines), std::vector<std::uint8_t>(lines.begin(), lines.begin() + kPixels / 2 * kLines));
}

TEST_F(ReadBackgroundTest, LineArtCapturesNothingAndStillWakesTheWaiter) {
  ResetBackground(Job());
  Prepare(1, 1);
  Job().APScanParameter.ScanMode = 0;
  Job().APScanParameter.BitPerPixel = 1;
  const std::uint32_t commands = Commands();
  ClearBackgroundFlags();
  ReadBackground(Job());
  EXPECT_EQ(Commands(), commands);
  EXPECT_TRUE(Background().buffer.empty());
  EXPECT_TRUE(BackgroundReady());
  std::vector<std::uint8_t> out(8, 0x5A);
  Job().APJobWorking = true;
  EXPECT_EQ(GetBackgroundRaster(out.data(), 8), 1);
  EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0x5A));
}

TEST_F(ReadBackgroundTest, ABackgroundScanTheDeviceRefusesLeavesZerosAndNoUnitHeld) {
  // The device refuses the scan of the empty paper path.
  Prepare(4, 4);
  simscanner::CommandFault refuse;
  refuse.kind = simscanner::CommandFault::Kind::Sense;
  refuse.opcode = 0x1B;
  refuse.sense_key = 5;
  refuse.asc = 0x2400;
  server().InjectFault(refuse);
  ClearBackgroundFlags();
  EXPECT_EQ(ScanBackground(Job()), 1);
  EXPECT_TRUE(BackgroundReady());
  EXPECT_TRUE(Background().failed);
  EXPECT_EQ(Raster(2 * kPixels * kLines), std::vector<std::uint8_t>(2 * kPixels * kLines, 0));
  EXPECT_FALSE(server().Status().scanning);
  // The unit went back: the next job may reserve it.
  EXPECT_TRUE(CurrentTransport()->ReserveUnit()) << CurrentTransport()->error();
  EXPECT_TRUE(CurrentTransport()->ReleaseUnit(0));
}

}  // namespace
}  // namespace pw::engine::testing
