// Send2DConvolutionFilter: the packed filter the next scan sends.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pw5150/convolution_filter.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"

namespace pw::engine {
namespace {

using Filter = std::array<std::uint8_t, kConvolutionFilterSize>;
using Coefficients = std::array<std::int8_t, 24>;

const Filter& Kept() { return Job().features.ConvolutionFilter; }

TEST(ConvolutionFilter, PacksSignAndMagnitudeHighNibbleFirst) {
  Coefficients c{};
  c[0] = -3, c[1] = 5, c[2] = 7, c[3] = -7, c[22] = -1, c[23] = 1;
  ASSERT_EQ(Send2DConvolutionFilter(1, c.data()), 1);
  // Byte 0 is the enable value, then two coefficients per byte with the earlier one in the high
  // nibble. Each nibble is 8 for a negative sign plus the magnitude: -3 and 5 give 0xB5, 7 and -7
  // give 0x7F, and -1 and 1 give 0x91 in the last byte.
  EXPECT_EQ(Kept(), (Filter{1, 0xB5, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x91}));

  // A second filter leaves no bit of the first; values beyond 7 keep their low three bits.
  Coefficients d{};
  d[1] = 9, d[2] = -12, d[3] = 0;
  ASSERT_EQ(Send2DConvolutionFilter(1, d.data()), 1);
  // 9 keeps magnitude 1, and -12 keeps 4 with the sign bit, giving 0x01 and 0xC0. Every other byte
  // is zero again.
  EXPECT_EQ(Kept(), (Filter{1, 0x01, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ConvolutionFilter, EnableZeroClearsAndOtherValuesKeep) {
  Coefficients c{};
  c.fill(2);
  ASSERT_EQ(Send2DConvolutionFilter(1, c.data()), 1);
  const Filter set = Kept();
  // Enable 2 with no coefficients keeps the stored filter as it is; only enable 0 zeroes it.
  EXPECT_EQ(Send2DConvolutionFilter(2, nullptr), 1);
  EXPECT_EQ(Kept(), set);
  EXPECT_EQ(Send2DConvolutionFilter(0, nullptr), 1);
  EXPECT_EQ(Kept(), Filter{});
}

TEST(ConvolutionFilter, MissingCoefficientsAreRefused) {
  Coefficients c{};
  c.fill(-1);
  ASSERT_EQ(Send2DConvolutionFilter(1, c.data()), 1);
  const Filter set = Kept();
  EXPECT_EQ(Send2DConvolutionFilter(1, nullptr), 0);
  EXPECT_EQ(LastStatus(), 151u);
  EXPECT_EQ(LastError(), 2005u);
  EXPECT_EQ(Kept(), set);
}

}  // namespace
}  // namespace pw::engine
