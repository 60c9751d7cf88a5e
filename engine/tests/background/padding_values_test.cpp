// The padding values from a held raster (middle half of each channel block) and from gamma table entry 220.
#include <gtest/gtest.h>

#include <numeric>

#include "background/background_raster.h"
#include "background/background_state.h"
#include "device_session/engine_state.h"
#include "scan/scan_job_state.h"

namespace pw::engine {
namespace {

// A raster of one side (or both) as a routine leaves it.
void HoldRaster(std::vector<std::uint8_t> front, std::vector<std::uint8_t> rear, std::uint32_t width) {
  BackgroundState& bg = Background();
  bg.per_side_size = static_cast<std::uint32_t>(front.size());
  bg.has_rear = !rear.empty();
  bg.buffer = front;
  bg.buffer.insert(bg.buffer.end(), rear.begin(), rear.end());
  bg.cached_width = width;
}

void User(std::uint8_t mode, std::uint8_t method, std::uint8_t scan_method = 0) {
  Job().APScanParameter.ScanMode = mode;
  Job().APScanParameter.ScanMethod = method;
  Job().IOScanParameter.ScanMethod = scan_method != 0 ? scan_method : method;
}

TEST(CountPaddingValues, AveragesTheMiddleHalfOfEachBlockByTheBytesSummed) {
  // Width 10: bytes 2..7 of the block, six of them.
  std::vector<std::uint8_t> gray = {0, 0, 10, 20, 30, 40, 50, 60, 255, 255};
  HoldRaster(gray, {}, 10);
  User(2, 1);
  EXPECT_EQ(CountPaddingValues(Job()), 1);
  EXPECT_EQ(FrontPaddingValue()[0], (10 + 20 + 30 + 40 + 50 + 60) / 6);

  // All white never wraps past a byte.
  HoldRaster(std::vector<std::uint8_t>(10, 255), {}, 10);
  CountPaddingValues(Job());
  EXPECT_EQ(FrontPaddingValue()[0], 255);
}

TEST(CountPaddingValues, TakesOneBlockPerColourChannelAndEachSide) {
  std::vector<std::uint8_t> front(3 * 8), rear(3 * 8);
  for (std::size_t j = 0; j < 3; ++j) {
    std::fill_n(front.begin() + j * 8, 8, static_cast<std::uint8_t>(10 * (j + 1)));
    std::fill_n(rear.begin() + j * 8, 8, static_cast<std::uint8_t>(100 + j));
  }
  front[0] = rear[7] = 0;  // edges of the path are left out
  HoldRaster(front, rear, 8);
  User(3, 4);
  CountPaddingValues(Job());
  EXPECT_EQ(FrontPaddingValue(), (PaddingValue{10, 20, 30}));
  EXPECT_EQ(RearPaddingValue(), (PaddingValue{100, 101, 102}));

  ExchangePaddingValues();
  EXPECT_EQ(FrontPaddingValue(), (PaddingValue{100, 101, 102}));

  // A rear-only job scanned as duplex pads its rear with its only side's values.
  HoldRaster(front, {}, 8);
  User(3, 5, 4);
  CountPaddingValues(Job());
  EXPECT_EQ(RearPaddingValue(), FrontPaddingValue());
}

TEST(CountPaddingValues, SurvivesNarrowAndShortRasters) {
  User(2, 1);
  HoldRaster({77}, {}, 1);
  CountPaddingValues(Job());
  EXPECT_EQ(FrontPaddingValue()[0], 77);

  HoldRaster({77, 78}, {}, 0);
  CountPaddingValues(Job());
  EXPECT_EQ(FrontPaddingValue()[0], 0);

  // Colour blocks beyond the raster held count as nothing.
  HoldRaster({50, 50, 50, 50}, {}, 4);
  User(3, 1);
  CountPaddingValues(Job());
  EXPECT_EQ(FrontPaddingValue(), (PaddingValue{50, 0, 0}));
}

TEST(CountPaddingValues, WithoutARasterReadsGammaEntry220) {
  ResetBackground(Job());
  auto& tables = Engine().gamma_tables;
  for (std::size_t t = 0; t < tables.size(); ++t) tables[t][220] = static_cast<std::uint8_t>(100 + 10 * t);
  // F = (110 + 3*120 + 2*130) / 6 = 121; R = (150 + 3*160 + 2*170) / 6 = 161.
  struct Case {
    std::uint8_t mode, filter;
    PaddingValue front, rear;
  };
  const Case cases[] = {
      {0, 0, {0xFF, 0, 0}, {0, 0, 0}},  // F 121 is dark: black; R 161 light: white (0)
      {1, 2, {0xFF, 0, 0}, {0, 0, 0}},  // table 2 and 6
      {2, 0, {121, 0, 0}, {161, 0, 0}},
      {2, 3, {130, 0, 0}, {170, 0, 0}},
      {2, 9, {121, 0, 0}, {161, 0, 0}},  // no such filter: as none
      {3, 0, {110, 120, 130}, {150, 160, 170}},
      {6, 0, {121, 128, 128}, {161, 128, 128}},
      {9, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " filter " << int(c.filter));
    Job().APScanParameter.ScanMode = c.mode;
    Job().APScanParameter.ColorFilter = c.filter;
    CountPaddingValues(Job());
    EXPECT_EQ(FrontPaddingValue(), c.front);
    EXPECT_EQ(RearPaddingValue(), c.rear);
  }
  // Mode 12 keeps the front value and copies it to the rear.
  Job().APScanParameter.ScanMode = 12;
  const PaddingValue front = FrontPaddingValue();
  CountPaddingValues(Job());
  EXPECT_EQ(RearPaddingValue(), front);
}

}  // namespace
}  // namespace pw::engine
