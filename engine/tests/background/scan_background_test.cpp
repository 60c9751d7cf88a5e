// ScanBackground on the simulated scanner, which scans the empty paper path for a background window: the raster the export hands out.
#include <gtest/gtest.h>

#include <vector>

#include "background/background_export.h"
#include "pw5150/pw5150.h"
#include "background/background_raster.h"
#include "background/background_signal.h"
#include "background/background_state.h"
#include "scan/scan_job_state.h"
#include "simscanner/page_image.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine::testing {
namespace {

using simscanner::Side;

constexpr std::uint16_t kPixels = 64;
constexpr std::uint8_t kLines = 4;
constexpr std::uint32_t kGlassPixels = 2580;  // the background window spans the whole feeder width

ScanParameter GreyWindow(std::uint8_t method) {
  ScanParameter p = GrayWindow(kPixels, 100, method);
  p.byBackgroundLines = kLines;
  return p;
}

// The first `size` bytes that the device's background lines of one side give.
std::vector<std::uint8_t> BackgroundBytes(Side side, std::size_t size) {
  simscanner::LineFormat format;
  format.kind = simscanner::PixelKind::Gray8;
  format.pixels = kGlassPixels;
  std::vector<std::uint8_t> lines;
  const std::vector<std::uint8_t> line = simscanner::BackgroundLine(format, side);
  while (lines.size() < size) lines.insert(lines.end(), line.begin(), line.end());
  lines.resize(size);
  return lines;
}

using ScanBackgroundTest = OpenedEngineTest;

TEST_F(ScanBackgroundTest, RasterIsTheSimulatedBackground) {
  struct Case {
    const char* name;
    std::uint8_t method;
    std::vector<std::uint8_t> expected;
  };
  const std::size_t side = std::size_t{kPixels} * kLines;
  std::vector<std::uint8_t> both = BackgroundBytes(Side::Front, side);
  const std::vector<std::uint8_t> rear = BackgroundBytes(Side::Rear, side);
  both.insert(both.end(), rear.begin(), rear.end());
  const Case cases[] = {
      {"front", 1, BackgroundBytes(Side::Front, side)},
      {"rear", 5, BackgroundBytes(Side::Rear, side)},
      {"both sides", 4, both},
  };
  ASSERT_EQ(SetScanParameterWhenWarm(GreyWindow(1)), 1);  // as a job does before it, the lamp is warm
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetBackground(Job());
    Job().APScanParameter = GreyWindow(c.method);
    Job().IOScanParameter = GreyWindow(c.method);
    ClearBackgroundFlags();
    ASSERT_EQ(ScanBackground(Job()), 1);
    EXPECT_TRUE(BackgroundReady());
    EXPECT_FALSE(Background().failed);
    Job().APJobWorking = true;  // the export copies the raster as it stands
    std::vector<std::uint8_t> raster(c.expected.size(), 0x5A);
    ASSERT_EQ(GetBackgroundRaster(raster.data(), static_cast<std::uint32_t>(raster.size())), 1);
    Job().APJobWorking = false;
    EXPECT_EQ(raster, c.expected);
    EXPECT_FALSE(server().Status().scanning);  // the unit was released
  }
  EXPECT_EQ(server().Status().feeder_sheets, 0u);
}

}  // namespace
}  // namespace pw::engine::testing
