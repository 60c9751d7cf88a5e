// The calibration's arithmetic: trimmed means, gains, matrix coefficients, common divisors and the gain table layout.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_format.h"
#include "calibration/shading_gains.h"

namespace pw::engine {
namespace {

TEST(TrimmedMean, CutsFromAllButTheLastSample) {
  struct Case {
    std::vector<std::uint16_t> column;
    std::uint16_t mean;
  };
  const Case cases[] = {
      {{10, 90, 50, 50, 50, 50, 1000}, 240},  // lowest and highest of the first six cut; 1000 stays
      {{100, 5, 1, 7}, 4},                   // the highest of the first three cut: (5 + 1 + 7) / 3
      {{1, 1, 1, 1000}, 334},                // the last sample is never cut
      {{3, 4, 8}, 5},                        // three or fewer: all of them
      {{9}, 9},
      {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> column = c.column;
    EXPECT_EQ(TrimmedMean(column.data(), static_cast<std::uint32_t>(column.size())), c.mean)
        << "column of " << c.column.size();
  }
  // The count is an 8-bit value: 256 + 2 counts as 2.
  std::vector<std::uint16_t> column = {6, 8, 1000};
  EXPECT_EQ(TrimmedMean(column.data(), 258), 7);
}

TEST(ShadingGain, ClampsAndNeverWraps) {
  struct Case {
    std::uint32_t mean;
    std::uint16_t target;
    std::uint16_t gain;
  };
  const Case cases[] = {
      {8192, 128, 65535},          // 16384 x 32768 / 8192 = 65536, one too many
      {128 * 256, 128, 16384},     // the mean already at the target
      {240 * 256, 120, 16384},     // a gain below one is raised to one
      {200 * 256, 240, 19660},     // 16384 x 61440 / 51200, truncated
      {1, 0xFFFF, 65535},          // 16384 x 0xFFFF00 does not fit 32 bits
      {0xFFFF, 0xFFFF, 65535},     // 16384 x 0xFFFF00 / 0xFFFF = 4194304 before clamping
      {0, 240, 65535},             // a mean of 0 counts as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShadingGain(c.mean, c.target), c.gain) << "mean " << c.mean << " target " << c.target;
  }
}

TEST(EncodeMatrixCoefficient, SignIntegerAndThousandths) {
  struct Case {
    double value;
    std::uint16_t encoded;
  };
  const Case cases[] = {
      {1.0, 0x0400},  {0.299, 0x012B}, {-0.5, 0x11F4},  {2.25, 0x08FA},
      {-0.41868, 0x11A2}, {-0.4186875891583451, 0x11A2}, {0.0, 0x0000},
      {0.587, 0x024B}, {0.114, 0x0072}, {4.5, 0x01F4},  // the integer part is kept modulo 4
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeMatrixCoefficient(c.value), c.encoded) << c.value;
}

TEST(CommonMultiple, EuclidAndZeros) {
  struct Case {
    std::uint32_t a, b, gcd, lcm;
  };
  const Case cases[] = {
      {12, 18, 6, 36}, {4, 6, 2, 12}, {7, 1, 1, 7}, {7, 0, 7, 0}, {0, 5, 5, 0}, {0, 0, 0, 0}, {600, 600, 600, 600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.gcd) << c.a << "," << c.b;
    EXPECT_EQ(LeastCommonMultiple(c.a, c.b), c.lcm) << c.a << "," << c.b;
  }
}

CalibrationFormat Format(std::uint16_t width, std::uint8_t bytes, std::uint8_t lines,
                         std::array<std::uint16_t, 3> targets) {
  CalibrationFormat f;
  f.width = width;
  f.bytes_per_sample = bytes;
  f.lines = lines;
  f.flags = kFlagThreePlanes;
  f.targets = targets;
  return f;
}

ShadingLayout Layout(const CalibrationFormat& f, bool per_channel) {
  ShadingLayout layout;
  EXPECT_TRUE(ShadingLayout::Make(f, per_channel, &layout));
  return layout;
}

TEST(ShadingGains, PerChannelTableIsPlanar) {
  // W = 2, three lines of one line each: R0 G0 B0 R1 G1 B1, each a different fraction of its target.
  const CalibrationFormat f = Format(2, 1, 3, {200, 200, 200});
  const ShadingLayout layout = Layout(f, true);
  ASSERT_EQ(layout.samples, 6u);
  ASSERT_EQ(layout.column_lines, 1u);
  const std::uint8_t image[] = {200, 100, 160, 50, 80, 128};
  const auto gains = ComputeShadingGains(layout, f, 0, image);
  // R0, R1, G0, G1, B0, B1.
  EXPECT_EQ(gains, (std::vector<std::uint16_t>{16384, 65535, 32768, 40960, 20480, 25600}));
}

TEST(ShadingGains, PerChannelWithoutChannelZeroTargetIsNeutral) {
  const CalibrationFormat f = Format(2, 1, 3, {0, 200, 200});
  const std::uint8_t image[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ComputeShadingGains(Layout(f, true), f, 0, image), std::vector<std::uint16_t>(6, kNeutralGain));
}

TEST(ShadingGains, OneChannelTargetFollowsTheColourFilter) {
  // Two-byte little-endian samples of 0x3C00 (60 x 256) in both lines of both pixels.
  const CalibrationFormat f = Format(2, 2, 2, {240, 120, 180});
  const std::uint8_t image[] = {0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C};
  struct Case {
    std::uint8_t filter;
    std::uint16_t gain;
  };
  const Case cases[] = {{1, 65535}, {2, 32768}, {3, 49152}, {0, 32768}, {7, 32768}};
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeShadingGains(Layout(f, false), f, c.filter, image), std::vector<std::uint16_t>(2, c.gain))
        << "filter " << int(c.filter);
  }
}

TEST(ShadingLayout, RefusesShapesTheGainsCannotWalk) {
  ShadingLayout layout;
  EXPECT_FALSE(ShadingLayout::Make(Format(0, 1, 24, {}), false, &layout));   // no pixels
  EXPECT_FALSE(ShadingLayout::Make(Format(8, 1, 0, {}), false, &layout));    // no lines
  EXPECT_FALSE(ShadingLayout::Make(Format(8, 1, 2, {}), true, &layout));     // two lines: no column of three
  EXPECT_FALSE(ShadingLayout::Make(Format(8, 0, 24, {}), false, &layout));   // samples of no bytes
  EXPECT_FALSE(ShadingLayout::Make(Format(8, 3, 24, {}), false, &layout));
  ASSERT_TRUE(ShadingLayout::Make(Format(8, 2, 25, {}), true, &layout));
  EXPECT_EQ(layout.samples, 24u);
  EXPECT_EQ(layout.column_lines, 8u);     // 25 / 3
  EXPECT_EQ(layout.image_bytes, 400u);    // the device sends all 25 lines
}

}  // namespace
}  // namespace pw::engine
