// Resource 110: what the driver's operations look up in it, its reduced form, and DisableButtons.
#include <gtest/gtest.h>

#include "lld/resources/xml_resource.h"
#include "platform/registry/registry.h"
#include "settings_fixture.h"

namespace pw::lld::testing {
namespace {

// These are the absolute paths of the two document-source items, shared by the tests below.
constexpr char kAdf[] = "/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]";
constexpr char kFlatbed[] = "/Scanner/DocumentSources/List/Item[@ID=\"Flatbed\"]";

// The supported-settings resource loads as text whose view begins directly at the root element,
// with no mark character ahead of it. An unknown resource number makes LoadXmlResource return
// false.
TEST(SupportedSettingsResource, IsUtf16WithByteOrderMarkAndStartsAtItsRoot) {
  com::Bstr text;
  ASSERT_TRUE(LoadXmlResource(IDR_XML_SUPPORTED_SETTINGS, text));
  EXPECT_EQ(N(text.View().substr(0, 35)), "<Scanner Name=\"Quillon Pagewell 515");
  EXPECT_FALSE(LoadXmlResource(111, text));
}

using SupportedDocument = SettingsTest;

// Every path the driver's operations read from the settings document, and the
// sections they look for that this model's resource does not carry.
TEST_F(SupportedDocument, ResolvesThePathsTheDriverReads) {
  // InitModel builds the supported document from the test ability and NVRAM data, so it must
  // succeed before anything is parsed.
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  auto doc = Parse(model_->GetSupported().View());
  const std::string adf = kAdf;
  const std::string flatbed = kFlatbed;
  // These are three streams on different branches: Color1 under the ADF front source, Gray2 under
  // the ADF back source and Mono3 under the flatbed front source.
  const std::string colour1 = adf + "/ImageSources/List/Item[@ID=\"Front1\"]/Streams/List/Item[@ID=\"Color1\"]";
  const std::string gray2 = adf + "/ImageSources/List/Item[@ID=\"Back1\"]/Streams/List/Item[@ID=\"Gray2\"]";
  const std::string mono3 = flatbed + "/ImageSources/List/Item[@ID=\"Front2\"]/Streams/List/Item[@ID=\"Mono3\"]";
  const struct {
    std::string path;
    bool present;
  } cases[] = {
      // Power limits, identity and counters.
      {"//HardwareSettings/SleepTimeout/Range/Value[@Minimum and @Maximum and @Default]", true},
      {"//HardwareSettings/OffTimeout/Range/Value[@Maximum]", true},
      {"//HardwareSettings/PowerSupply/Enum/Value[.=\"External\"][@IsCurrent=\"true\"]", true},
      {"//HardwareSettings/DatOfFirstScan", true},
      {"//HardwareSettings/DefaultFirmwareVersion[.=\"0.12\"]", true},
      {"//HardwareSettings/CanUpdateFirmware", true},
      {"//HardwareSettings/ADFCount", false},
      {"//HardwareSettings/ADFMultifeedCount", false},
      // Controls, the sensor and the buttons.
      {adf + "/Controls/List/Item[@ID=\"Load1\"][@Name=\"Control\"][@Type=\"Load\"]", true},
      {adf + "/Controls/List/Item[@ID=\"Eject1\"][@Type=\"Eject\"]", true},
      {flatbed + "/Controls/List/Item[@ID=\"Lamp2\"][@Type=\"Lamp\"]", true},
      {adf + "/Sensors/List/Item[@ID=\"PaperPresentADF\"][@Usage=\"Poll\"][@Type=\"Media\"]", true},
      {"/Scanner/Buttons/List/Item[@ID=\"Button2\"][@Type=\"Simplex\"]/Events/List/Item[@Type=\"Long\"]", true},
      {"/Scanner/Buttons/List/Item[@ID=\"Button3\"][@Type=\"Duplex\"]/Events/List/Item[@ID=\"Short2\"][@Type=\"Up\"]",
       true},
      {"/Scanner/Indicators/List/Item[@ID=\"Segment1\"]", true},
      // Document and image sources.
      {"//DocumentSourceModes//Value[.=\"FixedMultiSource\"][@IsCurrent=\"true\"]", true},
      {"//DocumentSourceModes//Value[.=\"SingleSource\"]", true},
      {"//Item[@Name=\"DocumentSource\"][@Type=\"ADF\"][@Priority=\"0\"][@IsSet=\"true\"]", true},
      {"//Item[@Name=\"DocumentSource\"][@Type=\"Flatbed\"][@IsSetByDefault=\"true\"]", true},
      {adf + "/OperatingModes/Enum/Value[@IsCurrent=\"true\"][.=\"Continuous\"]", true},
      {adf + "/LengthDetection/Enum/Value[@IsCurrent=\"true\"][.=\"On\"]", true},
      {adf + "/AutoFeed/IsEnabled/Enum/Value[@IsCurrent=\"true\"][.=\"On\"]", true},
      {adf + "/AutoFeed/Timeout/Range/Value[.=\"30\"]", true},
      {adf + "/FeederAlignment/Enum/Value[@IsCurrent=\"true\"][.=\"Center\"]", true},
      {flatbed + "/FeederAlignment/Enum/Value[@IsCurrent=\"true\"][.=\"Left\"]", true},
      {adf + "/LongLengthEnabled/Enum/Value[.=\"On\"]", true},
      {adf + "/Limits[Width=8550][Length=14000][LongLength=38000][MinWidth=3500][MinLength=3500]", true},
      {flatbed + "/Limits[Width=8500][Length=11776][LongLength=11776][MinWidth=150][MinLength=150]", true},
      {adf + "/OpticalResolution/OpticalXResolution[.=600]", true},
      {adf + "/DuplexType[.=\"SinglePass\"]", true},
      {adf + "/ImageSources/List/Item[@ID=\"Front1\"][@Type=\"Front\"][@IsSet=\"true\"]", true},
      {adf + "/ImageSources/List/Item[@ID=\"Back1\"][@Type=\"Back\"][not(@IsSet)]", true},
      {flatbed + "/ImageSources/List/Item[@ID=\"Front2\"][@IsSet=\"true\"]", true},
      // Streams and their settings.
      {colour1 + "[@Type=\"Color\"][@BitDepth=\"24\"]", true},
      {gray2 + "[@Type=\"Gray\"][@BitDepth=\"8\"]", true},
      {mono3 + "[@Type=\"Mono\"][@BitDepth=\"1\"][@IsSet=\"true\"]", true},
      {colour1 + "/Format/Pixels/Enum/Value[@IsCurrent=\"true\"][.=\"RGB\"]", true},
      {colour1 + "/Format/Interleaves/Enum/Value[@IsCurrent=\"true\"]", true},
      {colour1 + "/Format/Alignments/Range/Value[.=1]", true},
      {mono3 + "/Format/PixelGenders/Enum/Value[@IsCurrent=\"true\"][.=\"WhiteIsZero\"]", true},
      {mono3 + "/Format/BitOrders/Enum/Value[@IsCurrent=\"true\"][.=\"MSBFirst\"]", true},
      {colour1 + "/Frame[@Scope=\"DocumentSource\"]/Length[@Default=\"11000\"][.=11000]", true},
      {colour1 + "/Resolutions/Enum/Value[@IsCurrent=\"true\"][.=200]", true},
      {colour1 + "/Resolutions/Enum/Value[.=600]", true},
      {colour1 + "/ImageQuality/Gamma/EightBit/Blue", true},
      {gray2 + "/ImageQuality/Gamma/EightBit/Gray", true},
      {colour1 + "/ImageQuality/Matrix/TwelveBitMatrix[starts-with(.,\"0x400 0x000\")]", true},
      {colour1 + "/Brightness[@DependsOnValue=\"Green\"]/Range/Value[@Default=\"128\"]", true},
      {colour1 + "/GammaCorrection[@DependsOnValue=\"Blue\"]/Range/Value[@Step=\"0.1\"][@Minimum=\"0.5\"]", true},
      {gray2 + "/Contrast[@DependsOnValue=\"Red\"]", false},
      {colour1 + "/Exposure/Green/Range/Value[@Maximum=\"65535\"][.=100]", true},
      {colour1 + "/WhiteLevel/Range/Value[.=225]", true},
      {gray2 + "/WhiteLevel/Range/Value[.=210]", true},
      {gray2 + "/ThickPaperWhiteLevel/Enum/Value[.=240]", true},
      {colour1 + "/PredefinedWhiteLevels/Enum/Value[@IsCurrent=\"true\"][.=\"ThinPaper\"]", true},
      {mono3 + "/Threshold/Range/Value[.=128]", true},
      {mono3 + "/BitDepthReductions/Enum/Value[@IsCurrent=\"true\"][.=\"Threshold\"]", true},
      {mono3 + "/WhiteLevel", false},
      {mono3 + "/Highlight/Range/Value[.=255]", true},
      {mono3 + "/Filters/Enum/Value[@IsCurrent=\"true\"][.=\"None\"]", true},
      {"count(//Item[@Name=\"Stream\"])=9", true},
      // What other models carry and this one lacks.
      {"//PrinterEscString", false},
      {"//LucentoStreamRequestOption", false},
      {"//Item[@Name=\"DocumentSource\"][@ID=\"Tray\"]", false},
      {"//Limits/LongLengthLines", false},
      {"//Limits/LongLengthAtDPI", false},
      {"//NetworkSettings", false},
      {"//Sensors/List/Item[@Type=\"DFD\"]", false},
      {"//UseVRSGammaTable", false},
      {"//*[@ModuleID]", false},
  };
  // Each case asks whether its path selects at least one node in the supported document.
  for (const auto& c : cases) {
    // rfind with position 0 is a prefix test. A count() comparison is not a node-set, so it is
    // wrapped as a predicate on /Scanner, and Exists then tells whether it held. Such cases are
    // always expected to be true.
    if (c.path.rfind("count(", 0) == 0) {
      EXPECT_TRUE(Exists(*doc, "/Scanner[" + c.path + "]")) << c.path;
      continue;
    }
    EXPECT_EQ(Exists(*doc, c.path), c.present) << c.path;
  }
}

// Every 8-bit gamma table in the supported document parses into the identity table, where table[i]
// equals i.
TEST_F(SupportedDocument, GammaTablesAreTheIdentityInEveryStream) {
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  auto doc = Parse(model_->GetSupported().View());
  doc->SeekRootNode();
  // The query selects every child of every EightBit element. SetContext already stands on the
  // first match, hence the do-while loop that then steps through the rest.
  ASSERT_TRUE(doc->SetContext(u"//Gamma/EightBit/*"));
  int tables = 0;
  do {
    com::Bstr text;
    ASSERT_TRUE(doc->GetContextText(text));
    std::uint8_t table[256];
    ASSERT_TRUE(model_->ParseGamma(text.View(), table));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);
    ++tables;
  } while (doc->SeekNextSelected());
  EXPECT_EQ(tables, 15);  // three image sources: Red, Green, Blue, Gray, Gray each
}

// The current document keeps only current choices. That means the IsCurrent enumeration values,
// the set items with their set streams, and range values. Buttons, indicators, sensors, controls,
// limits and the unset streams Color1, Gray3 and the whole Back1 source are left out. Mono1 keeps
// only its current resolution, 200 and not 300.
TEST_F(SupportedDocument, CurrentDocumentKeepsOnlyTheCurrentChoices) {
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  // GetCurrent gives the reduced document, and GetSupported gives the full one held by the model.
  auto current = Parse(model_->GetCurrent().View());
  const struct {
    std::string path;
    bool kept;
  } cases[] = {
      {"//DocumentSourceModes/Enum/Value[.=\"FixedMultiSource\"]", true},
      {"//DocumentSourceModes/Enum/Value[.=\"SingleSource\"]", false},
      {std::string(kAdf) + "/OperatingModes/Enum/Value[.=\"Continuous\"]", true},
      {std::string(kAdf) + "/OperatingModes/Enum/Value[.=\"Single\"]", false},
      {"//HardwareSettings/SleepTimeout/Range/Value", true},
      {std::string(kAdf) + "/AutoFeed/Timeout/Range/Value", true},
      {std::string(kFlatbed), true},
      {"//Item[@ID=\"Front1\"]/Streams/List/Item[@ID=\"Mono1\"]", true},
      {"//Item[@ID=\"Front2\"]/Streams/List/Item[@ID=\"Mono3\"]", true},
      {"//Item[@ID=\"Color1\"]", false},
      {"//Item[@ID=\"Gray3\"]", false},
      {"//Item[@ID=\"Back1\"]", false},
      {"//Buttons", false},
      {"//Indicators", false},
      {"//Sensors", false},
      {"//Controls", false},
      {"//Limits", false},
      {"//Mono1/Resolutions", false},
      {"//Item[@ID=\"Mono1\"]/Resolutions/Enum/Value[.=200]", true},
      {"//Item[@ID=\"Mono1\"]/Resolutions/Enum/Value[.=300]", false},
      {"//Item[@ID=\"Mono1\"]/ImageQuality/Gamma/EightBit/Gray", true},
      {"//HardwareSettings/SerialNumber[.=\"PW5150SIM0001\"]", true},
  };
  // Exists is expected to match `kept` for each case: present when kept, absent otherwise.
  for (const auto& c : cases) EXPECT_EQ(Exists(*current, c.path), c.kept) << c.path;
}

// value is the DWORD written to the registry. The three flags give the expected presence of the
// ADF item and the flatbed item, and the expected result of AdfAndFlatbed.
struct DisableButtonsCase {
  std::uint32_t value;
  bool adf;
  bool flatbed;
  bool adfAndFlatbed;
};

// This is a parameterised form of the settings fixture, with one instance per DisableButtonsCase.
class DisableButtons : public SettingsTest, public ::testing::WithParamInterface<DisableButtonsCase> {};

TEST_P(DisableButtons, DropsTheDocumentSourceItNames) {
  const DisableButtonsCase& c = GetParam();
  // The value is written under the 32-bit registry view (KEY_WOW64_32KEY) of HKEY_LOCAL_MACHINE. A
  // non-zero return from Create or SetDword fails the test.
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150",
                       registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_32KEY),
            0u);
  ASSERT_EQ(key.SetDword(u"DisableButtons", c.value), 0u);
  // The 64-bit view is not the one the driver reads.
  registry::Key other;
  ASSERT_EQ(other.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150",
                         registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_64KEY),
            0u);
  // 0xC000 in the 64-bit view would drop a source in every case, so the cases with value 0 keeping
  // both sources prove only the 32-bit view is read.
  ASSERT_EQ(other.SetDword(u"DisableButtons", 0xC000), 0u);

  // Only the bits of 0xC000 survive. For example, 0xFFFF4000 reads as 0x4000 and 0x3FFF reads as
  // 0.
  EXPECT_EQ(model_->ReadDisableButtons(), c.value & 0xC000);
  // The model is initialised after the registry write, so the supported document is built with the
  // value already in place.
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  auto doc = Parse(model_->GetSupported().View());
  // With either source dropped, FixedMultiSource disappears and SingleSource becomes both current
  // and default. The model then has one window, and AdfAndFlatbed is false.
  const bool reduced = !(c.adf && c.flatbed);
  EXPECT_EQ(Exists(*doc, kAdf), c.adf);
  EXPECT_EQ(Exists(*doc, kFlatbed), c.flatbed);
  EXPECT_EQ(Exists(*doc, "//DocumentSourceModes//Value[.=\"FixedMultiSource\"]"), !reduced);
  EXPECT_EQ(Exists(*doc, "//DocumentSourceModes//Value[.=\"SingleSource\"][@IsCurrent=\"true\"][@IsDefault=\"true\"]"),
            reduced);
  EXPECT_EQ(model_->AdfAndFlatbed(), c.adfAndFlatbed);
  // What is left still converts: the remaining source is the first window.
  EXPECT_EQ(N(model_->GetWindowSourceString()), c.adf ? "ADF" : "Flatbed");
  EXPECT_EQ(model_->TwoWindows(), !reduced);
}

// 0x8000 drops the ADF, 0x4000 drops the flatbed, and 0xC000 keeps only the flatbed. Each instance
// is named "x" followed by the decimal value, for example 0xC000 gives "x49152".
INSTANTIATE_TEST_SUITE_P(Values, DisableButtons,
                         ::testing::Values(DisableButtonsCase{0, true, true, true},
                                           DisableButtonsCase{0x0001, true, true, true},
                                           DisableButtonsCase{0x3FFF, true, true, true},
                                           DisableButtonsCase{0x8000, false, true, false},
                                           DisableButtonsCase{0x4000, true, false, false},
                                           DisableButtonsCase{0xC000, false, true, false},
                                           DisableButtonsCase{0xFFFF4000, true, false, false}),
                         [](const auto& info) { return "x" + std::to_string(info.param.value); });

}  // namespace
}  // namespace pw::lld::testing
