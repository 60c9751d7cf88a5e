// Window conversion: settings documents against the window fields, worked out from the formulas.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "settings_fixture.h"

namespace pw::lld::testing {
namespace {

// The fields that matter, lengths in 1/300 inch.
struct Window {
  // Length and lines are long because Fields joins a high word into each of them.
  int scanMode, scanMethod, bitPerPixel, htPattern, res;
  int left, top, width;
  long length;
  int pixels;
  long lines;
  unsigned flags, bytesPerLine, estimate, topOverscan, bottomOverscan;
};

// Rebuilds the full length and line count from their two halves: the low word plus 65536 times
// HiWordLength or HiWordLineNum. For example, 7600 lines fit in the low word alone.
Window Fields(const WindowDescription& w) {
  const pw5150::ScanParameter& s = w.ScanParameter;
  return {s.ScanMode, s.ScanMethod, s.BitPerPixel, s.HTPatternNo, s.XRes, s.Left, s.Top, s.Width,
          s.Length + 65536L * s.HiWordLength, s.PixelNum, s.LineNum + 65536L * s.HiWordLineNum, w.WindowFlags,
          w.BytesPerLine, w.EstimateLength, w.TopOverscanLines, w.BottomOverscanLines};
}

// Each field is checked on its own so that a failure names it. The case name is attached because
// many cases share one test body.
void ExpectWindow(const WindowDescription& actual, const Window& e, const std::string& name) {
  const Window a = Fields(actual);
  EXPECT_EQ(a.scanMode, e.scanMode) << name;
  EXPECT_EQ(a.scanMethod, e.scanMethod) << name;
  EXPECT_EQ(a.bitPerPixel, e.bitPerPixel) << name;
  EXPECT_EQ(a.htPattern, e.htPattern) << name;
  EXPECT_EQ(a.res, e.res) << name;
  EXPECT_EQ(a.left, e.left) << name;
  EXPECT_EQ(a.top, e.top) << name;
  EXPECT_EQ(a.width, e.width) << name;
  EXPECT_EQ(a.length, e.length) << name;
  EXPECT_EQ(a.pixels, e.pixels) << name;
  EXPECT_EQ(a.lines, e.lines) << name;
  EXPECT_EQ(a.flags, e.flags) << name;
  EXPECT_EQ(a.bytesPerLine, e.bytesPerLine) << name;
  EXPECT_EQ(a.estimate, e.estimate) << name;
  EXPECT_EQ(a.topOverscan, e.topOverscan) << name;
  EXPECT_EQ(a.bottomOverscan, e.bottomOverscan) << name;
}

// With this capability bit set, over-scan adds TopOverscanLines and BottomOverscanLines to the
// line count. Without it, both counts stay 0 even with Auto.
constexpr std::uint32_t kDeviceOverscan = 0x80;  // DriverFunctionSupport2 bit 7

// driverFunctionSupport2 goes into the ability record before Init, while the edits apply to the
// supported document that Init publishes.
struct WindowCase {
  const char* name;
  std::vector<Edit> edits;
  std::uint32_t driverFunctionSupport2;
  Window expected;
};

using WindowConversion = SettingsTest;

// The test scanner: 600 dpi optical, pixel bounds line art 8, halftone 8, error
// diffusion 16, grey 4, colour 8, three halftone patterns, flatbed 3532/300 inch.
// The ADF is 8550/1000 inch wide and centres; the frame is 8500 x 11000 at 200 dpi.
TEST_F(WindowConversion, WindowFieldsFollowTheSettings) {
  // Each expected Window lists scan mode, method, bits, pattern, resolution, left, top, width,
  // length, pixels, lines, flags, bytes per line, estimate and the two device over-scan counts.
  // Bytes follow pixels and depth: 1704/8 = 213, grey 1700 at 8 bits = 1700, colour 2552*3 = 7656.
  // Width and length convert back: 1704*300/200 = 2556 and 2200*300/200 = 3300. At the length
  // limit the frame already fills 7600 lines, so the 66+66 lines are reported but not added. At
  // the glass end, 11776/1000 inch would be 2355 lines, past the glass's 2354, so it stops at 2354
  // = 3531/300.
  const std::vector<WindowCase> cases = {
      // Left (8550-8500)/2 = 25 -> 25*200/1000*300/200 = 7; 8500*200/1000 = 1700 -> 1704
      // pixels, 213 bytes, 2556/300 inch wide; 2200 lines, 3300/300 inch long.
      {"default simplex ADF", {}, 0, {0, 1, 1, 1, 200, 7, 0, 2556, 3300, 1704, 2200, 0x3000, 213, 2200, 0, 0}},
      {"duplex ADF",
       {{"//Item[@ID=\"Back1\"]", u"IsSet", u"true"}},
       0,
       {0, 4, 1, 1, 200, 7, 0, 2556, 3300, 1704, 2200, 0x3000, 213, 2200, 0, 0}},
      {"back side alone",
       {{"//Item[@ID=\"Front1\"]", u"IsSet", nullptr}, {"//Item[@ID=\"Back1\"]", u"IsSet", u"true"}},
       0,
       {0, 5, 1, 1, 200, 7, 0, 2556, 3300, 1704, 2200, 0x3000, 213, 2200, 0, 0}},
      // 8504*300/1000 = 2551 -> 2552 pixels, 7656 bytes; left (8550-8504)/2 = 23 -> 6.
      {"colour at 300 dpi",
       {{"//Item[@ID=\"Mono1\"]", u"IsSet", nullptr},
        {"//Item[@ID=\"Color1\"]", u"IsSet", u"true"},
        {"//Item[@ID=\"Color1\"]/Resolutions/Enum/Value[.=200]", u"IsCurrent", nullptr},
        {"//Item[@ID=\"Color1\"]/Resolutions/Enum/Value[.=300]", u"IsCurrent", u"true"},
        {"//Item[@ID=\"Color1\"]/Frame/Width", nullptr, u"8504"}},
       0,
       {4, 1, 24, 1, 300, 6, 0, 2552, 3300, 2552, 3300, 0x3000, 7656, 3300, 0, 0}},
      {"grey",
       {{"//Item[@ID=\"Mono1\"]", u"IsSet", nullptr}, {"//Item[@ID=\"Gray1\"]", u"IsSet", u"true"}},
       0,
       {2, 1, 8, 1, 200, 7, 0, 2550, 3300, 1700, 2200, 0x3000, 1700, 2200, 0, 0}},
      // A left edge set by the client is not centred: 1000 -> 200 px -> 300/300;
      // top 500 -> 100 lines -> 150/300.
      {"offset frame",
       {{"//Item[@ID=\"Mono1\"]/Frame/Left", nullptr, u"1000"}, {"//Item[@ID=\"Mono1\"]/Frame/Top", nullptr, u"500"}},
       0,
       {0, 1, 1, 1, 200, 300, 150, 2556, 3300, 1704, 2200, 0x3000, 213, 2200, 0, 0}},
      // Width over-scan: min(25+8500+500, 8550)-25 = 8525 -> 1705 -> 1712 pixels.
      {"width over-scan",
       {{"//Item[@ID=\"Mono1\"]/Frame/Width", u"OverScan", u"On"}},
       0,
       {0, 1, 1, 1, 200, 7, 0, 2568, 3300, 1712, 2200, 0x3008, 214, 2200, 0, 0}},
      // Left over-scan: 25-500 < 0 gives left 0 and width 8525.
      {"left over-scan",
       {{"//Item[@ID=\"Mono1\"]/Frame/Left", u"OverScan", u"On"}},
       0,
       {0, 1, 1, 1, 200, 0, 0, 2568, 3300, 1712, 2200, 0x3004, 214, 2200, 0, 0}},
      // Auto: all four bits; width min(8525+500, 8550) = 8550 -> 1710 -> 1712 pixels;
      // device over-scan 200*200/600 = 66 lines at each end: 2200+66+66 = 2332.
      {"auto over-scan with device over-scan",
       {{"//Item[@ID=\"Mono1\"]/Frame/Top", u"OverScan", u"Auto"}},
       kDeviceOverscan,
       {0, 1, 1, 1, 200, 0, 0, 2568, 3498, 1712, 2332, 0x300F, 214, 2332, 66, 66}},
      // The device over-scan stops at the length limit, 38000*200/1000 = 7600 lines.
      {"device over-scan at the length limit",
       {{"//Item[@ID=\"Mono1\"]/Frame/Top", u"OverScan", u"Auto"},
        {"//Item[@ID=\"Mono1\"]/Frame/Length", nullptr, u"38000"}},
       kDeviceOverscan,
       {0, 1, 1, 1, 200, 0, 0, 2568, 11400, 1712, 7600, 0x300F, 214, 7600, 66, 66}},
      {"device over-scan off without its capability",
       {{"//Item[@ID=\"Mono1\"]/Frame/Top", u"OverScan", u"Auto"}},
       0,
       {0, 1, 1, 1, 200, 0, 0, 2568, 3300, 1712, 2200, 0x300F, 214, 2200, 0, 0}},
      // Flatbed: top 100 -> 20 lines, margin 100 lines; top over-scan gives top 0 and
      // the old bottom 2220; bottom over-scan min(2220+100, 3532*1000/300*200/1000 =
      // 2354) = 2320 lines. The bits are cleared.
      {"flatbed over-scan",
       {{"//Item[@ID=\"ADF\"]", u"IsSet", nullptr},
        {"//Item[@ID=\"Mono3\"]/Frame/Top", nullptr, u"100"},
        {"//Item[@ID=\"Mono3\"]/Frame/Top", u"OverScan", u"On"},
        {"//Item[@ID=\"Mono3\"]/Frame/Length", u"OverScan", u"On"}},
       0,
       {0, 0, 1, 1, 200, 0, 0, 2556, 3480, 1704, 2320, 0, 213, 2320, 0, 0}},
      {"flatbed bottom over-scan at the glass end",
       {{"//Item[@ID=\"ADF\"]", u"IsSet", nullptr},
        {"//Item[@ID=\"Mono3\"]/Frame/Length", nullptr, u"11776"},
        {"//Item[@ID=\"Mono3\"]/Frame/Length", u"OverScan", u"On"}},
       0,
       {0, 0, 1, 1, 200, 0, 0, 2556, 3531, 1704, 2354, 0, 213, 2354, 0, 0}},
      // Halftone 2: pattern 3 of 3, halftone bound 8.
      {"halftone",
       {{"//Item[@ID=\"Mono1\"]/BitDepthReductions/Enum/Value", nullptr, u"Halftone2"}},
       0,
       {1, 1, 1, 3, 200, 7, 0, 2556, 3300, 1704, 2200, 0x3000, 213, 2200, 0, 0}},
      // Error diffusion: pattern 3+1 = 4, beyond the halftones: bound 16 -> 1712.
      {"error diffusion",
       {{"//Item[@ID=\"Mono1\"]/BitDepthReductions/Enum/Value", nullptr, u"ErrorDiffusion"}},
       0,
       {1, 1, 1, 4, 200, 7, 0, 2568, 3300, 1712, 2200, 0x3000, 214, 2200, 0, 0}},
      {"single operating mode",
       {{"//Item[@ID=\"ADF\"]/OperatingModes/Enum/Value[.=\"Continuous\"]", u"IsCurrent", nullptr},
        {"//Item[@ID=\"ADF\"]/OperatingModes/Enum/Value[.=\"Single\"]", u"IsCurrent", u"true"},
        {"//Item[@ID=\"ADF\"]/LengthDetection/Enum/Value[.=\"On\"]", u"IsCurrent", nullptr}},
       0,
       {0, 1, 1, 1, 200, 7, 0, 2556, 3300, 1704, 2200, 0, 213, 2200, 0, 0}},
  };
  // TEST_F runs SetUp and TearDown once around the whole body, so each pass calls them by hand to
  // get a fresh model.
  for (const WindowCase& c : cases) {
    SetUp();
    pw5150::ScannerAbilityEx ability = TestAbility();
    // Set before Init because Init takes the record. TestAbility leaves this field 0.
    ability.DriverFunctionSupport2 = c.driverFunctionSupport2;
    // An ASSERT here ends the whole table at the first case whose Init fails.
    ASSERT_TRUE(InitModel(ability, TestNvm())) << c.name;
    // Edits start from the supported document the model has just published, so each case states
    // only how it differs from the defaults.
    const std::u16string xml = Edited(model_->GetSupported().View(), c.edits);
    // Every case in this table is a legal setting, so the conversion itself must succeed.
    ASSERT_TRUE(model_->ConvertXmlToSettings(xml)) << c.name;
    // The flatbed cases clear the ADF item's IsSet, so there the window in use is the flatbed one,
    // with scan method 0.
    ExpectWindow(*model_->GetWindowDescription(), c.expected, c.name);
    // Expects 1 exactly when kWindowContinuous is absent from the expected flags, as in the single
    // operating mode case, whose flags are 0.
    EXPECT_EQ(model_->IsNotContinuous(), (c.expected.flags & kWindowContinuous) ? 0 : 1) << c.name;
    // Clears the model and the singleton before the next pass. The fixture's own TearDown runs
    // once more after the loop.
    TearDown();
  }
}

// The default settings give an ADF window and a flatbed window of their own.
TEST_F(WindowConversion, DefaultSettingsGiveAnAdfAndAFlatbedWindow) {
  // Init alone, with no conversion, already yields both windows, and the ADF one is current.
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  EXPECT_TRUE(model_->TwoWindows());
  EXPECT_EQ(N(model_->GetWindowSourceString()), "ADF");
  ExpectWindow(*model_->GetWindowDescription(),
               {0, 1, 1, 1, 200, 7, 0, 2556, 3300, 1704, 2200, 0x3000, 213, 2200, 0, 0}, "ADF");
  // Switching windows changes what GetWindowDescription and GetWindowSourceString report, without
  // another conversion.
  model_->SetUseSecondWindow(true);
  EXPECT_EQ(N(model_->GetWindowSourceString()), "Flatbed");
  // The flatbed window has scan method 0, left 0 and flags 0, where the ADF window has 1, 7 and
  // 0x3000. The flatbed frame is not centred.
  ExpectWindow(*model_->GetWindowDescription(), {0, 0, 1, 1, 200, 0, 0, 2556, 3300, 1704, 2200, 0, 213, 2200, 0, 0},
               "Flatbed");
}

// Line art moves the brightness by the threshold: (128-128+255)/2 = 127, which
// maps 255 to 253 and 64 to 63; colour at the neutral tone keeps the identity.
TEST_F(WindowConversion, GammaTablesCarryTheToneCurve) {
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  // Duplex, so that both a front and a back table are produced and can be checked in the loop
  // below.
  const std::u16string duplex = Edited(model_->GetSupported().View(), {{"//Item[@ID=\"Back1\"]", u"IsSet", u"true"}});
  ASSERT_TRUE(model_->ConvertXmlToSettings(duplex));
  for (bool front : {true, false}) {
    std::uint8_t* red = nullptr;
    std::uint8_t* green = nullptr;
    std::uint8_t* blue = nullptr;
    std::uint16_t size = 0;
    model_->GetGammaTable(&red, &green, &blue, &size, front);
    // 256 entries, one for each 8-bit level.
    EXPECT_EQ(size, 256);
    EXPECT_EQ(red[255], 253);
    EXPECT_EQ(green[64], 63);
    EXPECT_EQ(blue[0], 0);
  }
  // Only the red brightness is changed, to 0, so red collapses while green keeps the identity at
  // level 200.
  const std::u16string colour = Edited(model_->GetSupported().View(),
                                       {{"//Item[@ID=\"Mono1\"]", u"IsSet", nullptr},
                                        {"//Item[@ID=\"Color1\"]", u"IsSet", u"true"},
                                        {"//Item[@ID=\"Color1\"]/Brightness[@DependsOnValue=\"Red\"]/Range/Value",
                                         nullptr, u"0"}});
  ASSERT_TRUE(model_->ConvertXmlToSettings(colour));
  std::uint8_t* red = nullptr;
  std::uint8_t* green = nullptr;
  std::uint8_t* blue = nullptr;
  std::uint16_t size = 0;
  model_->GetGammaTable(&red, &green, &blue, &size, true);
  EXPECT_EQ(green[200], 200);
  EXPECT_EQ(red[200], 0);  // brightness 128-128+0 = 0 darkens every level to 0
  EXPECT_EQ(model_->GetMartix()[0], 0x400);
  EXPECT_EQ(model_->GetMartix()[1], 0x000);
}

// A conversion that fails leaves the window descriptions as they were.
TEST_F(WindowConversion, RefusedSettingsLeaveTheWindowsAlone) {
  // Each case is a document the model must refuse. Halftone3 would be pattern 4, one past the
  // three patterns, since Halftone2 is pattern 3. Optical resolution 0 is the divisor of the
  // device over-scan lines, 200*200/600 in the accepted case. A 9000 frame centred in the 8550
  // feeder would start at (8550-9000)/2 = -225. The last case spoils only the flatbed's Mono3
  // frame, so the refusal comes from the second window.
  const struct {
    const char* name;
    std::vector<Edit> edits;
    std::uint16_t opticalRes;
    std::uint32_t driverFunctionSupport2;
  } cases[] = {
      {"halftone beyond the device's patterns",
       {{"//Item[@ID=\"Mono1\"]/BitDepthReductions/Enum/Value", nullptr, u"Halftone3"}}, 600, 0},
      {"unknown bit-depth reduction", {{"//Item[@ID=\"Mono1\"]/BitDepthReductions/Enum/Value", nullptr, u"Dither"}},
       600, 0},
      {"optical resolution 0 with device over-scan", {{"//Item[@ID=\"Mono1\"]/Frame/Top", u"OverScan", u"On"}}, 0,
       kDeviceOverscan},
      {"centred frame wider than the feeder", {{"//Item[@ID=\"Mono1\"]/Frame/Width", nullptr, u"9000"}}, 600, 0},
      {"frame beyond the engine's field", {{"//Item[@ID=\"Mono1\"]/Frame/Left", nullptr, u"70000"}}, 600, 0},
      {"pixels beyond the engine's field",
       {{"//Item[@ID=\"Mono1\"]/Frame/Width", nullptr, u"60000"},
        {"//Item[@ID=\"Mono1\"]/Frame/Left", nullptr, u"1"},
        {"//Item[@ID=\"Mono1\"]/Resolutions/Enum/Value[.=200]", nullptr, u"1200"}},
       600, 0},
      {"resolution 0", {{"//Item[@ID=\"Mono1\"]/Resolutions/Enum/Value[.=200]", nullptr, u"0"}}, 600, 0},
      {"bit depth 0", {{"//Item[@ID=\"Mono1\"]", u"BitDepth", u"0"}}, 600, 0},
      {"short gamma table", {{"//Item[@ID=\"Mono1\"]//Gamma/EightBit/Gray", nullptr, u"0x00 0x01"}}, 600, 0},
      {"no current document source", {{"//Item[@ID=\"ADF\"]", u"IsSet", nullptr},
                                      {"//Item[@ID=\"Flatbed\"]", u"IsSet", nullptr}}, 600, 0},
      {"second source fails", {{"//Item[@ID=\"Mono3\"]/Frame/Length", nullptr, u"0"}}, 600, 0},
  };
  // As in the table above, each pass calls SetUp and TearDown by hand to get a fresh model.
  for (const auto& c : cases) {
    SetUp();
    pw5150::ScannerAbilityEx ability = TestAbility();
    ability.OpticalRes = c.opticalRes;
    ability.DriverFunctionSupport2 = c.driverFunctionSupport2;
    ASSERT_TRUE(InitModel(ability, TestNvm())) << c.name;
    // The second window is selected before the attempt, so the test can show a refusal keeps that
    // choice as well as both descriptions.
    model_->SetUseSecondWindow(true);
    WindowDescription before;
    // Copies the raw bytes of the flatbed window before the conversion, to compare byte for byte
    // afterwards.
    std::memcpy(&before, model_->GetWindowDescription(), sizeof(before));
    const std::u16string xml = Edited(model_->GetSupported().View(), c.edits);
    EXPECT_FALSE(model_->ConvertXmlToSettings(xml)) << c.name;
    EXPECT_TRUE(model_->TwoWindows()) << c.name;
    EXPECT_TRUE(model_->UseSecondWindow()) << c.name;
    EXPECT_EQ(std::memcmp(&before, model_->GetWindowDescription(), sizeof(before)), 0) << c.name;
    // Switching back shows the ADF window survived too: it is still the first source.
    model_->SetUseSecondWindow(false);
    EXPECT_EQ(N(model_->GetWindowSourceString()), "ADF") << c.name;
    TearDown();
  }
}

}  // namespace
}  // namespace pw::lld::testing
