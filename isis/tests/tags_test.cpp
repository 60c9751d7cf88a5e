// Tags after a driver start: the driver's own handling, the zone filter's ranges, AlignZone and the error map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "isishost/messages.h"
#include "settings/ini_files.h"
#include "state/driver_state.h"
#include "state/error_map.h"
#include "state/host_helpers.h"
#include "support/driver_fixture.h"
#include "support/util/search_path.h"
#include "tags/zone_filter.h"

namespace pw::isis::testing {
namespace {

using ErrorMap = FreshStateTest;
using AlignZoneRule = FreshStateTest;

using ::testing::ElementsAre;

// IsisCodeOf folds engine numbers onto ISIS codes, with several numbers sharing one code. Both 0
// and an unlisted number such as 42 give -4405, and the negative -710 maps with 2005 to -4501.
TEST_F(ErrorMap, EngineNumbersAndPageCodes) {
  struct Case { std::int32_t number; std::int32_t code; };
  for (const Case& c : {Case{1, -4432}, Case{2004, -4432}, Case{3207, -4426}, Case{105, -4401}, Case{2018, -4560},
                        Case{151, -4902}, Case{2010, -4526}, Case{164, -4901}, Case{3101, -4619}, Case{2001, -4437},
                        Case{-710, -4501}, Case{2005, -4501}, Case{42, -4405}, Case{0, -4405}}) {
    EXPECT_EQ(IsisCodeOf(c.number), c.code) << c.number;
  }
}

TEST_F(AlignZoneRule, ColourLetterAt300Dpi) {
  // FreshStateTest leaves State() reset, so the pixel bound and paper index that AlignZone reads
  // must be set here.
  State().Ability.ColorPixelBound = 8;
  State().PaperIndex = 9;  // Letter
  const ZoneAlignment z = AlignZone(3, 8, 300, 300);
  // Each maximum is a whole multiple of its bound: 2544 = 318 × 8 and 3296 = 412 × 8, and at the
  // line-art bound, 2528 = 79 × 32.
  EXPECT_EQ(z.max_width, 2544u);
  EXPECT_EQ(z.max_length, 3296u);
  EXPECT_EQ(z.horizontal, 8u);
  State().Ability.LineartPixelBound = 32;
  EXPECT_EQ(AlignZone(1, 1, 300, 300).max_width, 2528u);  // line art aligns to 32
}

class StartedDriver : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // The INI files exist before the fake engine is installed and the host loads. The start
    // therefore reads ten paper rows, the halftone names and setscan's A4 default, which the first
    // check of tag 1294 confirms.
    WriteFile(DriverFolder() / "advui.ini",
              "[English]\nPAPERSIZE=10\nPAPERSIZE9=Letter - 8.5 x 11 in\nPAPERSIZE7=A4 - 210 x 297 mm\n"
              "HALFTONE0=None\nHALFTONE1=Bayer 1\nDIFFUSION1=Diffusion 1\n");
    WriteFile(WindowsSetscanIni(), "[QUILLON Pagewell 5150]\nDefault Paper Size=A4 - 210 x 297 mm\n");
    UseFakeEngine(FAKE_PLAIN_ENGINE);
    ASSERT_EQ(host().Load(), 0);
    ASSERT_EQ(host().StartDriver(), 0);
  }
  // Sends a whole-number Rational and returns Send's result. The value lives on this frame only
  // for the duration of the call.
  std::int32_t SetRational(std::uint16_t tag, std::int32_t numerator) {
    Rational value{numerator, 1};
    return host().Send(kMsgSetRational, tag, reinterpret_cast<std::intptr_t>(&value));
  }
};

TEST_F(StartedDriver, ResolutionMovesTheSecondResolutionAndEveryZoneRange) {
  EXPECT_EQ(host().tags().Text(1294), "A4 - 210 x 297 mm");
  ASSERT_EQ(SetRational(282, 400), 0);
  EXPECT_EQ(host().tags().RationalOf(283)->numerator, 400);
  const auto width = host().tags().RangeOf(256);
  const auto length = host().tags().RangeOf(257);
  ASSERT_TRUE(width && length);
  const PaperRow& row = State().Papers[static_cast<std::size_t>(State().PaperIndex)];
  // The paper row's width and length, in 300-dpi pixels, are scaled to 400 dpi and then cut down
  // to a multiple of 32 for width and 8 for length. The current values of 256 and 257 follow the
  // new maxima.
  EXPECT_EQ((*width)[1], (400 * row.Width / 300) / 32 * 32);  // line art aligns to its pixel bound
  EXPECT_EQ((*length)[1], (400 * row.Length / 300) / 8 * 8);
  EXPECT_EQ(host().tags().Number(286), 0);
  EXPECT_EQ(host().tags().Number(256), (*width)[1]);
  EXPECT_EQ(host().tags().Number(257), (*length)[1]);
}

TEST_F(StartedDriver, ResolutionValuesAreClampedBeforeTheHostSeesThem) {
  EXPECT_EQ(SetRational(283, 20), 0);
  // Clamping shows both in the driver's tag and in the caller's own Rational: 20 rises to 50 and
  // 5000 falls to 600. kMsgClampResolution applies the same lower limit to a plain integer.
  EXPECT_EQ(host().tags().RationalOf(283)->numerator, 50);
  // The host's own record carries the clamped value back.
  for (const auto& [value, clamped] : {std::pair{20, 50}, std::pair{5000, 600}}) {
    Rational sent{value, 1};
    EXPECT_EQ(host().Send(kMsgSetRational, 283, reinterpret_cast<std::intptr_t>(&sent)), 0);
    EXPECT_EQ(sent.numerator, clamped);
  }
  EXPECT_EQ(SetRational(283, 5000), 0);
  EXPECT_EQ(host().tags().RationalOf(283)->numerator, 600);
  std::int32_t value = 20;
  host().Send(kMsgClampResolution, 0, reinterpret_cast<std::intptr_t>(&value));
  EXPECT_EQ(value, 50);
}

TEST_F(StartedDriver, AnUnknownHalftoneNameBecomesTheFirstWithoutTouchingTheHostsText) {
  // Setting a listed name selects its index. An unknown name falls back to index 0 and tag text
  // "None", yet the host's buffer still holds what it sent.
  EXPECT_THAT(host().tags().ListOf(1280), ElementsAre("None", "Bayer", "Diffusion"));
  char text[] = "Bayer";
  ASSERT_EQ(host().Send(kMsgSetText, 1280, reinterpret_cast<std::intptr_t>(text)), 0);
  EXPECT_EQ(State().Settings.Halftone, 1);
  char unknown[] = "Mezzotint";
  host().Send(kMsgSetText, 1280, reinterpret_cast<std::intptr_t>(unknown));
  EXPECT_EQ(State().Settings.Halftone, 0);
  EXPECT_EQ(host().tags().Text(1280), "None");
  EXPECT_STREQ(unknown, "Mezzotint");
}

TEST_F(StartedDriver, PaperBrightnessAndTheSmallMessages) {
  char letter[] = "Letter - 8.5 x 11 in";
  ASSERT_EQ(host().Send(kMsgSetText, 1294, reinterpret_cast<std::intptr_t>(letter)), 0);
  // Letter is the ini's PAPERSIZE9 row, hence index 9.
  EXPECT_EQ(State().PaperIndex, 9);
  EXPECT_EQ(State().CenterOffset, 0);
  // Brightness does not read back as it was sent: 0 gives 96 and -2 gives 160.
  host().Send(kMsgSetNumber, 1282, 0);
  EXPECT_EQ(host().tags().Number(1282), 96);
  host().Send(kMsgSetNumber, 1282, -2);
  EXPECT_EQ(host().tags().Number(1282), 160);
  std::intptr_t module = 0;
  EXPECT_EQ(host().Send(kMsgModuleHandle, 0, reinterpret_cast<std::intptr_t>(&module)), 0);
  EXPECT_NE(module, 0);
  std::uint16_t kind = 0;
  EXPECT_EQ(host().Send(kMsgQueryKind, 1538, reinterpret_cast<std::intptr_t>(&kind)), 0);
  EXPECT_EQ(kind, 2);
}

TEST_F(StartedDriver, TheDefaultPaperSizeIsStoredWithTheHostAndInSetscan) {
  char a4[] = "A4 - 210 x 297 mm";
  host().Send(kMsgSetText, 1538, reinterpret_cast<std::intptr_t>(a4));
  // Setting tag 1538 writes the default into the per-user pixdfltn.ini as well as into the tag.
  EXPECT_THAT(ReadFile(support::UserAppDataFolder() / "pixdfltn.ini"), ::testing::HasSubstr("Default Paper Size:=A4"));
  char small[8];
  // The wparam packs the buffer size above the tag, (8 << 16) | 1538, so the text is cut to seven
  // characters and a NUL.
  host().Send(kMsgGetText, (sizeof small << 16) | 1538, reinterpret_cast<std::intptr_t>(small));
  EXPECT_STREQ(small, "A4 - 21");  // cut to the host's buffer
  host().Send(kMsgSetText, 1294, reinterpret_cast<std::intptr_t>("Letter - 8.5 x 11 in"));
  // kMsgReset returns the paper to the stored A4 default, undoing the Letter choice, and sets
  // MasterGamma to 180.
  host().Send(kMsgReset, 0);
  EXPECT_EQ(host().tags().Text(1294), "A4 - 210 x 297 mm");
  EXPECT_EQ(State().Settings.MasterGamma, 180);
}

TEST_F(StartedDriver, TheCancelPollIsTheHostsOnceGiven) {
  // PollCancel gives 0 both before GiveCancelPoll and after it, until the host requests a cancel.
  // RequestCancel(false) clears the request again before the test ends.
  EXPECT_EQ(PollCancel(), 0);
  ASSERT_EQ(host().GiveCancelPoll(), 0);
  EXPECT_EQ(PollCancel(), 0);
  host().RequestCancel(true);
  EXPECT_NE(PollCancel(), 0);
  host().RequestCancel(false);
}

}  // namespace
}  // namespace pw::isis::testing
