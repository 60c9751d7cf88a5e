// The model's plans run through real image-process chains: device lines in, the application's lines out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "chain_runner.h"
#include "model_fixture.h"

namespace pw::engine {
namespace {

using testing::Edges;
using testing::Job;
using testing::NvmWith;
using testing::Pw5150Inquiry;
using testing::TestPW5150;

// Device lines whose bytes say which line and column they came from.
std::vector<std::uint8_t> DeviceLines(std::size_t lines, std::size_t line_bytes) {
  // Byte j of line i is (i * 7 + j) mod 256, so where an output line matches the input shows which
  // device line and column it came from.
  std::vector<std::uint8_t> data(lines * line_bytes);
  for (std::size_t i = 0; i < lines; ++i) {
    for (std::size_t j = 0; j < line_bytes; ++j) data[i * line_bytes + j] = static_cast<std::uint8_t>(i * 7 + j);
  }
  return data;
}

// Rounds down: 2552 grey pixels are 2552 bytes, 2580 colour pixels 7740, 2544 line-art pixels 318.
std::size_t LineBytes(const ScanParameter& p) { return std::size_t{p.PixelNum} * p.BitPerPixel / 8; }

// Runs `lines` device lines through the chain of `list` in one block.
testing::ChainRun RunSide(CScanner& model, std::uint32_t list, std::size_t lines) {
  // Reads the device parameters, so it is meaningful only after PrepareJob; the lines are at the
  // device's width, not the application's.
  return testing::RunPlan(model, list, DeviceLines(lines, LineBytes(model.device_parameter())));
}

struct Case {
  const char* name;
  ScanParameter application;
  Edges edges;
  std::optional<std::uint32_t> registry;
  std::size_t device_lines;
  std::size_t front_lines, rear_lines;  // of the application's width; rear only for duplex
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

ScanParameter Unknown(ScanParameter p) {
  testing::SetLengthUnknown(p);
  return p;
}

// Outputs follow the device-to-application line ratio: 60 lines at 600 dpi give 60 * 400 / 600 =
// 40, and 64 give 42, rounded down; a later rear edge cuts 30 of 64 lines, leaving 34; the
// unknown-length row cuts 60 of 96, then 36 * 400 / 600 = 24.
const Case kCases[] = {
    {"colour 200 dpi scaled", Job(4, 24, 1, 200, 200, 2550, 3300), {}, {}, 64, 64, 0},
    {"grey 400 dpi duplex scaled", Job(2, 8, 4, 400, 400, 2550, 3300), {}, {}, 60, 40, 40},
    // The cut-top lines come off both sides: one side's first, the other's last.
    {"grey duplex with a later rear edge", Job(2, 8, 4, 300, 300, 2552, 3300), {100, 160, 0, 0}, {}, 64, 34, 34},
    {"line art duplex", Job(0, 1, 4, 300, 300, 2544, 3300), {}, {}, 64, 64, 64},
    {"line art 200 dpi scaled first", Job(0, 1, 1, 200, 200, 2544, 3300), {}, {}, 64, 64, 0},
    {"halftone", [] { auto p = Job(1, 1, 1, 300, 300, 2544, 3300); p.HTPatternNo = 2; return p; }(), {}, {}, 64, 64, 0},
    {"colour type 3 packs the sensor", Job(4, 24, 4, 300, 300, 2000, 3300, 100), {}, 0x0003, 64, 64, 64},
    {"colour type 5 at 600 dpi, packed, converted and scaled", Job(4, 24, 4, 400, 400, 2000, 3300, 50), {}, 0x0500,
     64, 42, 42},
    {"colour type 4 YCC", Job(4, 24, 1, 300, 300, 2552, 3300), {}, 0x0004, 64, 64, 0},
    {"colour type 2 front shifted and padded", Job(4, 24, 4, 300, 300, 2580, 3300, 20), {0, 0, 20, 0}, 0x0002, 64,
     64, 64},
    {"unknown length scaled by rate after the cut", Unknown(Job(2, 8, 4, 400, 400, 2550, 0)), {100, 160, 0, 0}, {},
     96, 24, 24},
};

class PlanChainTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlanChainTest, ApplicationLinesComeOut) {
  const Case& c = GetParam();
  Pw5150Inquiry inquiry;
  // The transfer type is written before the model is built and prepared.
  if (c.registry) testing::WriteColorTransferType(*c.registry);
  TestPW5150 model;
  const auto nvm = NvmWith(c.edges);
  model.SetNVMCopy(nvm.data());
  model.PrepareJob(c.application);
  // Expected output is counted in application line bytes, while RunSide feeds lines of device
  // width.
  const std::size_t line = LineBytes(c.application);

  const testing::ChainRun front = RunSide(model, kFrontImagePlan, c.device_lines);
  ASSERT_TRUE(front.created);
  EXPECT_EQ(front.output.size(), c.front_lines * line);
  // Method 4 is duplex; the other rows run only the front chain, and their rear_lines stays 0.
  if (c.application.ScanMethod == 4) {
    const testing::ChainRun rear = RunSide(model, kRearImagePlan, c.device_lines);
    ASSERT_TRUE(rear.created);
    EXPECT_EQ(rear.output.size(), c.rear_lines * line);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PlanChainTest, ::testing::ValuesIn(kCases),
                         testing::CaseName<Case>);

TEST(PlanChainContentTest, LaterRearEdgeDropsTheFrontsLastLinesAndTheRearsFirst) {
  Pw5150Inquiry inquiry;
  TestPW5150 model;
  const auto nvm = NvmWith({100, 160, 0, 0});
  model.SetNVMCopy(nvm.data());
  model.PrepareJob(Job(2, 8, 4, 300, 300, 2552, 3300));
  const std::vector<std::uint8_t> input = DeviceLines(64, 2552);
  const testing::ChainRun front = RunSide(model, kFrontImagePlan, 64);
  const testing::ChainRun rear = RunSide(model, kRearImagePlan, 64);
  ASSERT_EQ(front.output.size(), 34u * 2552);
  ASSERT_EQ(rear.output.size(), 34u * 2552);
  EXPECT_TRUE(std::equal(front.output.begin(), front.output.end(), input.begin()));
  EXPECT_TRUE(std::equal(rear.output.begin(), rear.output.end(), input.begin() + 30 * 2552));
}

TEST(PlanChainContentTest, ShiftedFrontIsCutOnTheLeftAndPaddedOnTheRight) {
  Pw5150Inquiry inquiry;
  testing::WriteColorTransferType(0x0002);
  TestPW5150 model;
  const auto nvm = NvmWith({0, 0, 20, 0});
  model.SetNVMCopy(nvm.data());
  model.PrepareJob(Job(4, 24, 4, 300, 300, 2580, 3300, 20));
  constexpr std::size_t kLine = 2580 * 3;
  const std::vector<std::uint8_t> input = DeviceLines(4, kLine);
  const testing::ChainRun front = RunSide(model, kFrontImagePlan, 4);
  ASSERT_EQ(front.output.size(), 4 * kLine);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t* out = front.output.data() + i * kLine;
    // Each output line is its input line from byte 120, that is 40 pixels, onward, followed by 120
    // zero bytes.
    EXPECT_EQ(std::memcmp(out, input.data() + i * kLine + 120, kLine - 120), 0) << i;
    EXPECT_TRUE(std::all_of(out + kLine - 120, out + kLine, [](std::uint8_t b) { return b == 0; })) << i;
  }
  // The rear side needed no shift: its chain passes the lines on as they are.
  EXPECT_EQ(RunSide(model, kRearImagePlan, 4).output, input);
}

TEST(PlanChainContentTest, BackgroundPlansRunOverTheBackgroundLines) {
  Pw5150Inquiry inquiry;
  testing::WriteColorTransferType(0x0500);
  TestPW5150 model;
  const ScanParameter a = Job(4, 24, 4, 400, 400, 2000, 3300, 50);
  model.PrepareJob(a);
  const ScanParameter& p = model.device_parameter();
  // The raster's lines are the device's background lines at the device width.
  const std::vector<std::uint8_t> raster = DeviceLines(p.byBackgroundLines, LineBytes(p));
  // Both background lists run over the same raster, and each must give the same output size.
  for (const std::uint32_t list : {kFrontBackgroundPlan, kRearBackgroundPlan}) {
    const testing::ChainRun run = testing::RunPlan(model, list, raster);
    ASSERT_TRUE(run.created) << list;
    // The unpacked background: the application's pixels, three bytes each, per line.
    EXPECT_EQ(run.output.size(), std::size_t{p.byBackgroundLines} * a.PixelNum * 3) << list;
  }
}

TEST(PlanChainContentTest, WindowPastTheSensorIsMovedOntoIt) {
  Pw5150Inquiry inquiry;
  testing::WriteColorTransferType(0x0003);
  TestPW5150 model;
  // Starts 2600/300 inch in, past the sensor's 2580: the side shift moves the
  // window back onto the sensor rather than leave a negative cut.
  model.PrepareJob(Job(4, 24, 1, 300, 300, 100, 3300, 2600));
  // 0 + 100 + 2480 = 2580, the feeder width the inquiry reports, so the kept window is exactly the
  // job's 100 pixels.
  EXPECT_EQ(model.geometry().front.cut_left, 0);
  EXPECT_EQ(model.geometry().front.cut_right, 2480);
  const testing::ChainRun run = RunSide(model, kFrontImagePlan, 4);
  ASSERT_TRUE(run.created);
  // Four lines of 100 pixels at three bytes each.
  EXPECT_EQ(run.output.size(), 4u * 100 * 3);
}

}  // namespace
}  // namespace pw::engine
