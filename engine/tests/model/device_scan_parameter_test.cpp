// The device scan parameter over a table of application parameters, NVM edges and registry values.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "model/color_transfer_type.h"
#include "model_fixture.h"

namespace pw::engine {
namespace {

using testing::Edges;
using testing::Job;
using testing::NvmWith;
using testing::Pw5150Inquiry;
using testing::TestPW5150;

// The values one table row expects. Zero means no extra lines, no cut and no padding. The optional
// fields are checked only when a row sets them. Each builder returns a changed copy, so a row can
// chain Device(...) with .Extra, .Sides and the like inside the const table.
struct Expected {
  std::uint16_t xres = 0, yres = 0, pixels = 0;
  bool scale = false;
  std::uint32_t long_line_count = 0;
  std::uint32_t extra_lines = 0;
  std::uint32_t cut_top = 0;
  SideWindow front{};
  SideWindow rear{};
  std::optional<std::uint8_t> background_lines;
  std::optional<std::uint16_t> left, width;

  Expected Extra(std::uint32_t lines) const { Expected e = *this; e.extra_lines = lines; return e; }
  Expected CutTop(std::uint32_t lines) const { Expected e = *this; e.cut_top = lines; return e; }
  Expected Sides(SideWindow f, SideWindow r) const { Expected e = *this; e.front = f; e.rear = r; return e; }
  Expected Background(std::uint8_t lines) const { Expected e = *this; e.background_lines = lines; return e; }
  Expected Window(std::uint16_t l, std::uint16_t w) const { Expected e = *this; e.left = l; e.width = w; return e; }
};

// The device's resolution and pixels, whether a scale stage is needed, and the device line count.
Expected Device(std::uint16_t xres, std::uint16_t yres, std::uint16_t pixels, bool scale, std::uint32_t lines) {
  Expected e;
  e.xres = xres;
  e.yres = yres;
  e.pixels = pixels;
  e.scale = scale;
  e.long_line_count = lines;
  return e;
}

// A row holds the application's parameters, the edges written into the model's NVM copy, an
// optional colour-transfer registry value and the expected device result.
struct Case {
  const char* name;
  ScanParameter application;
  Edges edges;
  std::optional<std::uint32_t> registry;  // "BoltColorTransferType"
  Expected expected;
};

// Like Unknown below, this changes a copy so it can be used inside the const table.
ScanParameter WithBackground(ScanParameter p, std::uint8_t lines) {
  p.byBackgroundLines = lines;
  return p;
}

ScanParameter Unknown(ScanParameter p) {
  testing::SetLengthUnknown(p);
  return p;
}

// Compares the four cut and padding fields of one side, and names that side in any failure.
void ExpectSide(const SideWindow& actual, const SideWindow& expected, const char* side) {
  EXPECT_EQ(actual.cut_left, expected.cut_left) << side;
  EXPECT_EQ(actual.cut_right, expected.cut_right) << side;
  EXPECT_EQ(actual.left_padding, expected.left_padding) << side;
  EXPECT_EQ(actual.right_padding, expected.right_padding) << side;
}

// A = 11 inches at the job's resolution unless said otherwise.
const Case kCases[] = {
    {"colour 200 dpi scans 300x200 and scales", Job(4, 24, 1, 200, 200, 2550, 3300), {}, {},
     Device(300, 200, 2548, true, 2200).Background(1)},
    {"grey 400 dpi scans 600x600", Job(2, 8, 1, 400, 400, 2550, 3300), {}, {}, Device(600, 600, 5100, true, 6600)},
    {"grey 300 dpi keeps its window; lines aligned to 4", Job(2, 8, 1, 300, 300, 2550, 3301), {}, {},
     Device(300, 300, 2550, false, 3304).Extra(3)},
    {"grey 150 dpi on the flatbed scans 300x300", Job(2, 8, 0, 150, 150, 2550, 3300), {}, {},
     Device(300, 300, 2548, true, 3300)},
    {"grey 150 dpi from the feeder scans 300x200", Job(2, 8, 1, 150, 150, 2550, 3300), {}, {},
     Device(300, 200, 2548, true, 2200)},
    {"grey 250 dpi from the feeder scans 300x300", Job(2, 8, 1, 250, 250, 2550, 3300), {}, {},
     Device(300, 300, 2548, true, 3300)},
    {"colour 1200 dpi scans 600x600", Job(4, 24, 1, 1200, 1200, 2550, 3300), {}, {},
     Device(600, 600, 5100, true, 6600)},
    {"line art 300 dpi: grey, the wider window cut on the right",
     [] {
       // The Job gives a 2560 window, and then PixelNum is narrowed to 2544. The row expects the
       // device to scan all 2560 pixels and cut the 16 extra (2560 − 2544) on the right of both
       // sides.
       ScanParameter p = Job(0, 1, 1, 300, 300, 2560, 3300);
       p.PixelNum = 2544;
       return p;
     }(),
     {}, {}, Device(300, 300, 2560, false, 3300).Sides({0, 16, 0, 0}, {0, 16, 0, 0})},
    {"duplex grey with a later rear leading edge", Job(2, 8, 4, 300, 300, 2552, 3300), {100, 160, 0, 0}, {},
     Device(300, 300, 2552, false, 3330).CutTop(30)},
    {"duplex grey 600 dpi with a later front leading edge", Job(2, 8, 4, 600, 600, 2552, 3300), {160, 100, 0, 0},
     {}, Device(600, 600, 5104, false, 6660).CutTop(60)},
    {"leading edge 1801 zeroes the edges", Job(2, 8, 4, 300, 300, 2552, 3300), {100, 1801, 30, 0}, {},
     Device(300, 300, 2552, false, 3300)},
    {"colour type 3 scans the whole sensor", Job(4, 24, 1, 300, 300, 2000, 3300, 100), {}, 0x0003,
     Device(300, 300, 2580, false, 3300).Sides({100, 480, 0, 0}, {100, 480, 0, 0}).Window(0, 2580)},
    {"side shift without room moves nothing", Job(4, 24, 1, 600, 600, 2577, 3300, 3), {0, 0, 20, 0}, 0x0200,
     Device(600, 600, 5160, false, 6600).Sides({6, 0, 0, 0}, {6, 0, 0, 0})},
    {"side shift past the sensor pads the front", Job(4, 24, 4, 300, 300, 2580, 3300, 20), {0, 0, 20, 0}, 0x0002,
     Device(300, 300, 2580, false, 3300).Sides({40, 0, 0, 120}, {0, 0, 0, 0})},
    {"unknown length stays unknown", Unknown(Job(2, 8, 4, 400, 400, 2550, 0)), {100, 160, 0, 0}, {},
     Device(600, 600, 5100, true, 0xFFFFFFFFu).CutTop(60)},
    {"a page of 2^24/300 inch counts its lines in 64 bits", Job(2, 8, 1, 400, 400, 2550, 0x01000000), {}, {},
     Device(600, 600, 5100, true, 33554432)},
    {"background lines above 100", WithBackground(Job(2, 8, 1, 300, 300, 2552, 3300), 150), {}, {},
     Device(300, 300, 2552, false, 3300).Background(100)},
    {"background lines 0 in YCC mode", Job(6, 24, 1, 300, 300, 2552, 3300), {}, {},
     Device(300, 300, 2552, false, 3300).Background(2)},
    {"odd background lines in YCC 4:2:2", WithBackground(Job(12, 16, 1, 300, 300, 2552, 3300), 3), {}, {},
     Device(300, 300, 2552, false, 3300).Background(4)},
};

// Tests are named by the case; print the name, not the record's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Parameterised over kCases; PrintTo and CaseName make each instance carry its row's name.
class DeviceScanParameterTest : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceScanParameterTest, Derivation) {
  const Case& c = GetParam();
  Pw5150Inquiry inquiry;
  if (c.registry) testing::WriteColorTransferType(*c.registry);
  TestPW5150 model;
  const auto nvm = NvmWith(c.edges);
  model.SetNVMCopy(nvm.data());
  // PrepareJob derives everything checked below from the application parameter, the NVM copy and,
  // for colour jobs, the registry value.
  ASSERT_TRUE(model.PrepareJob(c.application));

  const Expected& e = c.expected;
  const ScanParameter& p = model.device_parameter();
  // The unary + turns each field into a plain number before EXPECT_EQ takes it by reference, and
  // makes byte-sized fields print as numbers.
  EXPECT_EQ(+p.XRes, e.xres);
  EXPECT_EQ(+p.YRes, e.yres);
  EXPECT_EQ(+p.PixelNum, e.pixels);
  EXPECT_EQ(model.scale_needed(), e.scale);
  // The 64-bit row shows why the count needs 64 bits: 0x01000000 × 600 is 10066329600, which
  // passes 2^32 before it is brought down to 33554432 lines.
  EXPECT_EQ(model.long_line_count(), e.long_line_count);
  // For the aligned row, a length of 3301 becomes 3304 device lines, so 3 extra lines are
  // expected.
  EXPECT_EQ(model.extra_lines(), e.extra_lines);
  // In the duplex rows the edges 100 and 160 differ by 60. At 300 dpi that cuts 30 lines and grows
  // 3300 to 3330. At 600 dpi it cuts 60 and grows 6600 to 6660.
  EXPECT_EQ(model.cut_top(), e.cut_top);
  // Taking the type-3 row as an example: a 2000-wide window at left 100 on the 2580-pixel sensor
  // cuts 100 on the left and 2580 − 100 − 2000 = 480 on the right, on both sides.
  ExpectSide(model.geometry().front, e.front, "front");
  ExpectSide(model.geometry().rear, e.rear, "rear");
  // The background rows show the rules: 150 is clamped to 100, 0 in YCC mode becomes 2, and the
  // odd 3 in YCC 4:2:2 becomes 4.
  if (e.background_lines) {
    EXPECT_EQ(p.byBackgroundLines, *e.background_lines);
  }
  if (e.left) {
    EXPECT_EQ(+p.Left, *e.left);
  }
  if (e.width) {
    EXPECT_EQ(+p.Width, *e.width);
  }

  // The device record carries the long counts, unless the length is unknown.
  if (e.long_line_count == 0xFFFFFFFFu) {
    EXPECT_TRUE(model.length_unknown());
    EXPECT_EQ(+p.LineNum, 0xFFFF);
    EXPECT_EQ(+p.HiWordLineNum, 0xFFFF);
    EXPECT_EQ(+p.Length, 0xFFFF);
    EXPECT_EQ(+p.HiWordLength, 0xFFFF);
  } else {
    EXPECT_FALSE(model.length_unknown());
    EXPECT_EQ(LongLineNum(p), model.long_line_count());
    EXPECT_EQ(LongLength(p), model.long_length());
  }
}

// CaseName gives each instance its row's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Table, DeviceScanParameterTest, ::testing::ValuesIn(kCases),
                         testing::CaseName<Case>);

TEST(DeviceScanParameterEdgeTest, DuplexLeadingEdgeGrowsTheWindowAndGivesTheDirection) {
  Pw5150Inquiry inquiry;
  TestPW5150 model;
  const auto later_rear = NvmWith({100, 160, 12, -8});
  model.SetNVMCopy(later_rear.data());
  model.PrepareJob(Job(2, 8, 4, 300, 300, 2552, 3300));
  EXPECT_EQ(model.long_length(), 3330u);
  // A rear edge later than the front makes the direction negative, with an offset of 160 − 100 =
  // 60. The side shifts 12 and −8 pass through unchanged.
  EXPECT_LT(model.geometry().leading_direction, 0);
  EXPECT_EQ(model.geometry().leading_offset, 60);
  EXPECT_EQ(model.geometry().front_side_offset, 12);
  EXPECT_EQ(model.geometry().rear_side_offset, -8);

  // Simplex: no compensation, whatever the edges say.
  model.SetNVMCopy(later_rear.data());
  // A simplex job gets no leading-edge compensation: no direction, no cut and the plain 3300
  // length.
  model.PrepareJob(Job(2, 8, 1, 300, 300, 2552, 3300));
  EXPECT_EQ(model.geometry().leading_direction, 0);
  EXPECT_EQ(model.cut_top(), 0u);
  EXPECT_EQ(model.long_length(), 3300u);
}

TEST(DeviceScanParameterEdgeTest, OutOfRangeEdgeZeroesTheWholeNvmCopy) {
  Pw5150Inquiry inquiry;
  TestPW5150 model;
  // Each edge is one past its limit: 1800 for the leading edges, 600 for the side shifts. Any one
  // of them zeroes every byte of the NVM copy, not only the bad field, and all the derived offsets
  // then read 0.
  for (const Edges edges : {Edges{1801, 0, 0, 0}, Edges{0, -1801, 0, 0}, Edges{0, 0, 601, 0}, Edges{0, 0, 0, -601}}) {
    const auto nvm = NvmWith(edges);
    model.SetNVMCopy(nvm.data());
    model.PrepareJob(Job(4, 24, 4, 300, 300, 2552, 3300));
    for (std::uint8_t byte : model.nvm_copy()) ASSERT_EQ(byte, 0);
    EXPECT_EQ(model.geometry().leading_offset, 0);
    EXPECT_EQ(model.geometry().front_side_offset, 0);
    EXPECT_EQ(model.geometry().rear_side_offset, 0);
  }
  // At the limits the copy stays.
  const auto edge = NvmWith({-1800, 1800, 600, -600});
  // At exactly ±1800 and ±600 the copy is kept byte for byte, and the leading offset is 1800 −
  // (−1800) = 3600.
  model.SetNVMCopy(edge.data());
  model.PrepareJob(Job(4, 24, 4, 300, 300, 2552, 3300));
  EXPECT_EQ(model.nvm_copy(), edge);
  EXPECT_EQ(model.geometry().leading_offset, 3600);
}

TEST(ColorTransferTypeTest, RegistryBytePerResolutionAndTheStoredValue) {
  Pw5150Inquiry inquiry;
  TestPW5150 model;
  SetColorTransferType(0);  // the process keeps what an earlier case's job stored
  model.PrepareJob(Job(4, 24, 1, 300, 300, 2552, 3300));
  EXPECT_EQ(ColorTransferType(), 1u);  // no value: plain colour

  testing::WriteColorTransferType(0x0704);  // 300 dpi: 4; others: 7, out of range
  model.PrepareJob(Job(4, 24, 1, 300, 300, 2552, 3300));
  EXPECT_EQ(ColorTransferType(), 4u);
  const ScanParameter& p = model.device_parameter();
  EXPECT_EQ(p.ScanMode, 12);  // the device delivers YCC 4:2:2
  EXPECT_EQ(p.BitPerPixel, 16);
  EXPECT_EQ(p.CompressionArgument, 0);
  EXPECT_EQ(+p.PixelNum, 2552);  // type 4 keeps the window

  // At 600 dpi the registry byte is 7, which is out of range, so the type falls back to 1 and the
  // device gets plain colour, mode 4.
  model.PrepareJob(Job(4, 24, 1, 600, 600, 2552, 3300));
  EXPECT_EQ(ColorTransferType(), 1u);
  EXPECT_EQ(model.device_parameter().ScanMode, 4);

  // Grey jobs leave the stored type alone.
  testing::WriteColorTransferType(0x0303);
  // 0x0303 would give type 3 at 300 dpi, but a grey job never reads it, so the stored type stays
  // at the 1 left by the 600 dpi job.
  model.PrepareJob(Job(2, 8, 1, 300, 300, 2552, 3300));
  EXPECT_EQ(ColorTransferType(), 1u);
}

TEST(ColorTransferTypeTest, YccOverTheWholeSensor) {
  Pw5150Inquiry inquiry;
  testing::WriteColorTransferType(0x0500);
  TestPW5150 model;
  model.PrepareJob(Job(4, 24, 1, 400, 400, 2000, 3300, 50));
  const ScanParameter& p = model.device_parameter();
  // At 400 dpi the byte for other resolutions, 5, is used; the 0 kept for 300 dpi plays no part.
  EXPECT_EQ(ColorTransferType(), 5u);
  EXPECT_EQ(p.ScanMode, 12);
  EXPECT_EQ(+p.XRes, 600);
  // Type 5 scans the whole sensor at 600 dpi: Width 2580 becomes 5160 pixels from Left 0, and a
  // scale stage brings it down to the job's 400 dpi.
  EXPECT_EQ(+p.PixelNum, 5160);
  EXPECT_EQ(+p.Left, 0);
  EXPECT_EQ(+p.Width, 2580);
  EXPECT_TRUE(model.scale_needed());
  // Left 50 at 600 dpi; the window of 2000 (4000 pixels) ends 530 before the sensor's end.
  EXPECT_EQ(model.geometry().front.cut_left, 100);
  // 5160 − 100 − 4000 leaves 1060 to cut on the right.
  EXPECT_EQ(model.geometry().front.cut_right, 1060);
}

TEST(DeviceScanParameterEdgeTest, ZeroPixelMultipleLeavesTheWidthAlone) {
  Pw5150Inquiry inquiry;
  inquiry.bytes[55] = 0;  // the device reports no multiple for grey
  TestPW5150 model;
  model.PrepareJob(Job(2, 8, 1, 400, 400, 2551, 3300));
  // 2551 at 600 dpi gives 5102 pixels, left odd because no multiple rounds it; the 400 dpi table
  // row, by contrast, gives 5100 from 2550.
  EXPECT_EQ(+model.device_parameter().PixelNum, 5102);
}

// A duplex line-art job leaves a cut top and a right cut. The next grey simplex job, with empty
// edges, must clear both, and it must also hold no extra lines and no side cuts from before.
TEST(DeviceScanParameterEdgeTest, EachJobStartsFromScratch) {
  Pw5150Inquiry inquiry;
  TestPW5150 model;
  const auto nvm = NvmWith({100, 160, 0, 0});
  model.SetNVMCopy(nvm.data());
  ScanParameter line_art = Job(0, 1, 4, 300, 300, 2560, 3300);
  line_art.PixelNum = 2544;
  model.PrepareJob(line_art);
  ASSERT_NE(model.cut_top(), 0u);
  ASSERT_NE(model.geometry().front.cut_right, 0);
  model.SetNVMCopy(NvmWith({}).data());
  model.PrepareJob(Job(2, 8, 1, 300, 300, 2552, 3300));
  EXPECT_EQ(model.cut_top(), 0u);
  EXPECT_EQ(model.extra_lines(), 0u);
  ExpectSide(model.geometry().front, {}, "front");
  // The application parameter kept is the newest job's, grey mode 2, not the line art's 0.
  EXPECT_EQ(model.application_parameter().ScanMode, 2);
}

}  // namespace
}  // namespace pw::engine
