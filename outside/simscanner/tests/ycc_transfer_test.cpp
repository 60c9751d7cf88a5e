// The device's YCC forms of a pair of RGB lines, checked against worked BT.601 values.
#include <gtest/gtest.h>

#include <vector>

#include "simscanner/ycc_transfer.h"

namespace pw::simscanner {
namespace {

// Two lines of two pixels: red and grey 100 above, blue and white below.
const std::vector<std::uint8_t> kTop = {255, 0, 0, 100, 100, 100};
const std::vector<std::uint8_t> kBottom = {0, 0, 255, 255, 255, 255};

TEST(YccTransfer, Bolt422HasLumaPlanesThenColourDifferencesSharedByEachColumn) {
  std::vector<std::uint8_t> out(YccPairBytes(YccTransfer::Bolt422, 2));
  ASSERT_EQ(out.size(), 8u);
  EncodeYccPair(YccTransfer::Bolt422, kTop.data(), kBottom.data(), 2, out.data());
  // Y: red 76.2, grey 100, blue 29.1, white 255. Column 0 mixes red and blue:
  // Cb = 128 + (-43.0 + 127.5) / 2, Cr = 128 + (127.5 - 20.8) / 2; column 1 is grey.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{76, 100, 29, 255, 170, 128, 181, 128}));
}

TEST(YccTransfer, R2GroupsFourLumasThenTheBlocksCrAndCb) {
  std::vector<std::uint8_t> out(YccPairBytes(YccTransfer::R2, 2));
  ASSERT_EQ(out.size(), 6u);
  EncodeYccPair(YccTransfer::R2, kTop.data(), kBottom.data(), 2, out.data());
  // Cr = 128 + (127.5 - 20.8) / 4, Cb = 128 + (-43.0 + 127.5) / 4 (grey and white add 0).
  EXPECT_EQ(out, (std::vector<std::uint8_t>{76, 29, 100, 255, 155, 149}));
}

TEST(YccTransfer, ExtremesStayInRange) {
  const std::vector<std::uint8_t> red = {255, 0, 0, 255, 0, 0};
  std::vector<std::uint8_t> out(YccPairBytes(YccTransfer::Bolt422, 2));
  EncodeYccPair(YccTransfer::Bolt422, red.data(), red.data(), 2, out.data());
  // Cr of pure red is 255.5 before it is clamped.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{76, 76, 76, 76, 85, 85, 255, 255}));
}

}  // namespace
}  // namespace pw::simscanner
