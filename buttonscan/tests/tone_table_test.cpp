// Tone curves at their telling points: the computed curve, the built-in curves and the VRS tuning switch.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "scripted_source.h"
#include "tone_table.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {
namespace {

using testing::DefaultInfo;

// Fills the table with 0xAA first, so any entry that BuildToneTable leaves unwritten shows up as
// 0xAA rather than as a plausible tone. A failed EXPECT_TRUE is recorded, but the table is still
// returned to the caller.
std::vector<std::uint8_t> Computed(std::int32_t intensity, std::int32_t contrast) {
  CTWAINwrap wrap;
  _QPSCANINFO info = DefaultInfo();
  info.Intensity = intensity;
  info.Contrast = contrast;
  std::vector<std::uint8_t> table(256, 0xAA);
  EXPECT_TRUE(wrap.BuildToneTable(0, &info, table.data(), 256));
  return table;
}

TEST(ToneTableTest, ComputedCurve) {
  // Intensity 50 with contrast 50 is expected to give the identity curve.
  const std::vector<std::uint8_t> identity = Computed(50, 50);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(identity[i], i) << i;
  // Raising contrast to 70 keeps the midpoint at 128 but pulls the ends apart: entry 64 drops to 2
  // and entry 192 rises to 254.
  const std::vector<std::uint8_t> steep = Computed(50, 70);
  EXPECT_EQ(steep[64], 2);
  EXPECT_EQ(steep[128], 128);
  EXPECT_EQ(steep[192], 254);
  EXPECT_EQ(steep[255], 255);
  EXPECT_EQ(Computed(5, 95), Computed(10, 90));  // limited to 10..90

  CTWAINwrap wrap;
  CTWAINwrapOver over;
  _QPSCANINFO info = DefaultInfo();
  std::vector<std::uint8_t> table(256, 0xAA);
  // A length of 255 is refused both by the computed path and by the built-in path. The check that
  // the table still holds only 0xAA shows that a refused call writes nothing.
  EXPECT_FALSE(wrap.BuildToneTable(0, &info, table.data(), 255));
  EXPECT_FALSE(over.BuildToneTable(1, &info, table.data(), 255));
  EXPECT_EQ(table, std::vector<std::uint8_t>(256, 0xAA));
}

TEST(ToneTableTest, BuiltInCurvesThroughTheirTellingEntries) {
  // The expectations for one built-in curve: sampled entries, and the index where the curve first
  // leaves 0 and where it first reaches its top value of 93.
  struct Column {
    std::int32_t channel;
    std::uint8_t at[7];  // entries 32, 64, ..., 224
    int first_above_zero;
    int first_top;
  };
  // Channels 0 and 7 carry identical expectations, so both are expected to resolve to the same
  // curve.
  const Column columns[] = {{1, {3, 14, 30, 51, 70, 84, 92}, 17, 229},
                            {2, {3, 13, 30, 52, 71, 85, 92}, 20, 229},
                            {3, {3, 15, 36, 62, 80, 90, 93}, 19, 221},
                            {0, {2, 11, 25, 40, 60, 80, 93}, 23, 209},
                            {7, {2, 11, 25, 40, 60, 80, 93}, 23, 209}};
  CTWAINwrapOver over;
  for (const Column& c : columns) {
    SCOPED_TRACE(c.channel);
    std::uint8_t t[256];
    // The built-in path is called with a null info pointer and is expected to succeed.
    ASSERT_TRUE(over.BuildToneTable(c.channel, nullptr, t, 256));
    for (int k = 0; k < 7; ++k) EXPECT_EQ(t[32 * (k + 1)], c.at[k]) << 32 * (k + 1);
    // Every curve must be non-decreasing across all 256 entries.
    for (int i = 1; i < 256; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
    EXPECT_EQ(t[15], 0);
    // For channel 1, entries 0 through 16 are 0 and entry 17 is the first non-zero one. The value
    // 93 is first reached at 229 and then held through 232 and 255.
    EXPECT_EQ(t[c.first_above_zero - 1], 0);
    EXPECT_GT(t[c.first_above_zero], 0);
    EXPECT_LT(t[c.first_top - 1], 93);
    EXPECT_EQ(t[c.first_top], 93);
    EXPECT_EQ(t[232], 93);
    EXPECT_EQ(t[255], 93);
  }
}

TEST(ToneTableTest, ToneValueAndTheTuningSwitch) {
  // With the middle parameters 128, 1.0 and 128, ToneValue is expected to return every input
  // unchanged.
  for (int x = 0; x < 256; ++x) ASSERT_EQ(ToneValue(x, 128, 1.0, 128), x) << x;

  // Starts from the identity table and applies the tuning. Only five entries are sampled, which is
  // enough to see whether the curve moved.
  const auto tuned = [](std::int32_t intensity, std::int32_t contrast) {
    std::uint8_t table[256];
    std::iota(table, table + 256, 0);
    ApplyVrsTuning(table, intensity, contrast);
    return std::vector<std::uint8_t>{table[0], table[64], table[128], table[192], table[255]};
  };
  const std::vector<std::uint8_t> untouched{0, 64, 128, 192, 255};
  // Without the TuneGammaForVRS key, the tuning leaves the table untouched.
  EXPECT_EQ(tuned(70, 50), untouched);  // no key

  // The key is created in the 64-bit view of HKEY_LOCAL_MACHINE, with full access so that the
  // value can be rewritten below.
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Lumora\\Quickpress 4.0\\Global\\TuneGammaForVRS",
                       registry::KEY_ALL_ACCESS | registry::KEY_WOW64_64KEY),
            win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"Enabled", u"1"), win::ERROR_SUCCESS);
  EXPECT_EQ(tuned(70, 50), untouched);  // text does not count
  // A DWORD 2 does not switch the tuning on either; only DWORD 1 does, as the next step shows.
  ASSERT_EQ(key.SetDword(u"Enabled", 2), win::ERROR_SUCCESS);
  EXPECT_EQ(tuned(70, 50), untouched);
  ASSERT_EQ(key.SetDword(u"Enabled", 1), win::ERROR_SUCCESS);
  // With the switch on, intensity 70 lifts the dark end from 0 to 101 while 255 stays at 255.
  // Contrast 70 instead spreads the ends around 128.
  EXPECT_EQ(tuned(70, 50), (std::vector<std::uint8_t>{101, 140, 178, 217, 255}));
  EXPECT_EQ(tuned(50, 70), (std::vector<std::uint8_t>{0, 40, 128, 215, 255}));
  // Entry 0 is compared with ToneValue's own result rather than a fixed number, so this check does
  // not depend on the exact curve.
  EXPECT_EQ(tuned(100, 50)[0], ToneValue(0, 255, 1.0, 128));  // brightness byte limited to 255
}

}  // namespace
}  // namespace pw::qppw5150
