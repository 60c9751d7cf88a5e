// SetCurrent: new settings validated against the held document, adjusted or refused.
#include <gtest/gtest.h>

#include <cstring>

#include "settings_fixture.h"

namespace pw::lld::testing {
namespace {

// These are return codes of SetCurrent. kAdjusted means the settings were accepted after
// out-of-range or inconsistent values were corrected.
constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kAdjusted = 0x800C;
constexpr std::uint32_t kUnexpected = 0x8002;
constexpr std::uint32_t kInvalidXml = 0x8004;
constexpr std::uint32_t kInvalidValue = 0x8006;

// Mono1 is the set stream under the ADF front source, and Mono3 is the set stream under the
// flatbed front source. Color1 is an unset colour stream beside Mono1.
constexpr char kMono1[] = "//Item[@ID=\"Mono1\"]";
constexpr char kMono3[] = "//Item[@ID=\"Mono3\"]";
constexpr char kColor1[] = "//Item[@ID=\"Color1\"]";

std::string P(const char* base, const char* rest) { return std::string(base) + rest; }

// Where the new document comes from.
enum class Base { Current, Supported, Text };

// `path` is evaluated in the held document after SetCurrent. A path starting with count( or
// starts-with( is tested as a boolean instead of read as text.
struct Expect {
  std::string path;  // in the held document afterwards
  std::string text;  // "<none>" when nothing is there
};

struct SetCurrentCase {
  const char* name;
  Base base;
  // Each edit is a path plus an (attribute, value) pair. As the cases use it, a null attribute
  // sets the element's text and a null value removes the attribute.
  std::vector<std::pair<std::string, std::pair<const char16_t*, const char16_t*>>> edits;
  const char* text;  // Base::Text
  std::uint32_t result;
  std::vector<Expect> expect;
};

// Build turns a case into the XML handed to SetCurrent. Text cases pass through unchanged.
// Otherwise the edits are applied to the chosen base, and the c_str pointers stay valid because
// `c` outlives `edits`.
std::u16string Build(const SetCurrentCase& c, CScannerSettings_CV_OEM& model) {
  if (c.base == Base::Text) return U(c.text);
  std::vector<Edit> edits;
  for (const auto& e : c.edits) edits.push_back({e.first.c_str(), e.second.first, e.second.second});
  return Edited(c.base == Base::Current ? model.GetCurrent().View() : model.GetSupported().View(), edits);
}

using SetCurrent = SettingsTest;

TEST_F(SetCurrent, AcceptsAdjustsAndRefuses) {
  const std::string gamma = P(kMono1, "/GammaCorrection/Range/Value");
  const std::string sleep = "//SleepTimeout/Range/Value";
  const std::string colourChannel = P(kColor1, "/RGBChannel/Enum/Value");
  // The table has 256 entries, 255 of "0x00 " and a final "0xFF", so it is valid.
  std::u16string darkTable;  // 255 zeros, then 0xFF
  for (int i = 0; i < 256; ++i) darkTable += i == 255 ? u"0xFF" : u"0x00 ";
  // Out-of-range values clamp to the nearest limit, and off-grid values fall to the grid point
  // below. For example, gamma 1.35 with minimum 0.5 and step 0.1 gives (1.35-0.5)/0.1 = 8.5, which
  // becomes 8, so 1.3. Likewise sleep 30.5 becomes 30. In the overflow case, top 100 plus length
  // 2147483647 is held to the 38000 long-length limit, so length becomes 38000-100 = 37900.
  const std::vector<SetCurrentCase> cases = {
      {"echo of the current settings", Base::Current, {}, nullptr, kOk, {{P(kMono1, "/Frame/Width"), "8500"}}},
      {"echo of the supported settings", Base::Supported, {}, nullptr, kOk, {{sleep, "15"}}},
      {"only the sleep timeout",
       Base::Text,
       {},
       "<Scanner><HardwareSettings><SleepTimeout><Range><Value>30</Value></Range></SleepTimeout></HardwareSettings>"
       "</Scanner>",
       kOk,
       {{sleep, "30"}, {P(kMono1, "[@IsSet=\"true\"]/Resolutions/Enum/Value[@IsCurrent=\"true\"]"), "200"}}},
      {"sleep below its minimum", Base::Current, {{sleep, {nullptr, u"0"}}}, nullptr, kAdjusted, {{sleep, "1"}}},
      {"sleep above its maximum", Base::Current, {{sleep, {nullptr, u"241"}}}, nullptr, kAdjusted, {{sleep, "240"}}},
      {"sleep far beyond any number", Base::Current, {{sleep, {nullptr, u"1e300"}}}, nullptr, kAdjusted,
       {{sleep, "240"}}},
      {"sleep off the step grid", Base::Current, {{sleep, {nullptr, u"30.5"}}}, nullptr, kAdjusted, {{sleep, "30"}}},
      {"gamma off the step grid", Base::Current, {{gamma, {nullptr, u"1.35"}}}, nullptr, kAdjusted, {{gamma, "1.3"}}},
      {"gamma below its minimum", Base::Current, {{gamma, {nullptr, u"0.3"}}}, nullptr, kAdjusted, {{gamma, "0.5"}}},
      {"gamma above its maximum", Base::Current, {{gamma, {nullptr, u"4.5"}}}, nullptr, kAdjusted, {{gamma, "4.0"}}},
      {"gamma on the grid", Base::Current, {{gamma, {nullptr, u"2.0"}}}, nullptr, kOk, {{gamma, "2.0"}}},
      {"gamma on the grid as sent", Base::Current, {{gamma, {nullptr, u"2.00"}}}, nullptr, kOk, {{gamma, "2.00"}}},
      {"two current values keep the first",
       Base::Supported,
       {{colourChannel + "[.=\"Red\"]", {u"IsCurrent", u"true"}}},
       nullptr,
       kAdjusted,
       {{colourChannel + "[@IsCurrent=\"true\"]", "Main"}, {"count(" + colourChannel + "[@IsCurrent])", "1"}}},
      {"an unsupported current value gives the default",
       Base::Supported,
       {{colourChannel + "[.=\"Main\"]", {nullptr, u"Purple"}}},
       nullptr,
       kAdjusted,
       {{colourChannel + "[@IsCurrent=\"true\"]", "Main"}}},
      {"no current value gives the default",
       Base::Supported,
       {{colourChannel + "[.=\"Main\"]", {u"IsCurrent", nullptr}}, {colourChannel + "[.=\"Red\"]", {u"IsDefault", u"x"}}},
       nullptr,
       kAdjusted,
       {{colourChannel + "[@IsCurrent=\"true\"]", "Main"}}},
      {"a resolution of the offer",
       Base::Supported,
       {{P(kMono1, "/Resolutions/Enum/Value[.=\"200\"]"), {u"IsCurrent", nullptr}},
        {P(kMono1, "/Resolutions/Enum/Value[.=\"300\"]"), {u"IsCurrent", u"true"}}},
       nullptr,
       kOk,
       {{P(kMono1, "/Resolutions/Enum/Value[@IsCurrent=\"true\"]"), "300"}}},
      {"ADF frame longer than the long-length limit", Base::Current, {{P(kMono1, "/Frame/Length"), {nullptr, u"40000"}}},
       nullptr, kAdjusted, {{P(kMono1, "/Frame/Length"), "38000"}}},
      {"ADF frame wider than the feeder", Base::Current, {{P(kMono1, "/Frame/Width"), {nullptr, u"9000"}}}, nullptr,
       kAdjusted, {{P(kMono1, "/Frame/Width"), "8550"}}},
      {"ADF frame narrower than its minimum", Base::Current, {{P(kMono1, "/Frame/Width"), {nullptr, u"100"}}}, nullptr,
       kAdjusted, {{P(kMono1, "/Frame/Width"), "3500"}}},
      {"flatbed top beyond the glass", Base::Current, {{P(kMono3, "/Frame/Top"), {nullptr, u"11700"}}}, nullptr,
       kAdjusted, {{P(kMono3, "/Frame/Top"), "0"}, {P(kMono3, "/Frame/Length"), "11000"}}},
      {"frame sums beyond 32 bits", Base::Current,
       {{P(kMono1, "/Frame/Top"), {nullptr, u"100"}}, {P(kMono1, "/Frame/Length"), {nullptr, u"2147483647"}}},
       nullptr, kAdjusted, {{P(kMono1, "/Frame/Length"), "37900"}}},
      {"a negative frame edge", Base::Current, {{P(kMono1, "/Frame/Left"), {nullptr, u"-5"}}}, nullptr, kAdjusted,
       {{P(kMono1, "/Frame/Left"), "0"}}},
      {"over-scan marks",
       Base::Current,
       {{P(kMono1, "/Frame/Top"), {u"OverScan", u"Auto"}}, {P(kMono1, "/Frame/Left"), {u"OverScan", u"Maybe"}}},
       nullptr,
       kOk,
       {{P(kMono1, "/Frame/Top[@OverScan=\"Auto\"]"), "0"},
        {P(kMono1, "/Frame/Width[@OverScan=\"Off\"]"), "8500"},
        {P(kMono1, "/Frame/Left[@OverScan]"), "<none>"}}},
      {"a list with no item set takes its default",
       Base::Current,
       {{kMono1, {u"IsSet", nullptr}}},
       nullptr,
       kOk,
       {{P(kMono1, "[@IsSet=\"true\"]/Frame/Width"), "8500"}}},
      {"a colour stream set instead",
       Base::Supported,
       {{kMono1, {u"IsSet", nullptr}}, {kColor1, {u"IsSet", u"true"}}},
       nullptr,
       kOk,
       {{P(kColor1, "[@IsSet=\"true\"]/Frame/Width"), "8500"}, {P(kMono1, "[@IsSet]/Frame/Width"), "<none>"}}},
      {"the off time follows the sleep time",
       Base::Current,
       {{sleep, {nullptr, u"30"}}, {"//OffTimeout/Range/Value", {nullptr, u"5"}}},
       nullptr,
       kOk,
       {{"//OffTimeout/Range/Value", "30"}}},
      {"a new gamma table", Base::Current, {{P(kMono1, "//Gamma/EightBit/Gray"), {nullptr, darkTable.c_str()}}},
       nullptr, kOk, {{"starts-with(" + P(kMono1, "//Gamma/EightBit/Gray") + ",\"0x00 0x00\")", ""}}},
      {"elements the held document does not know",
       Base::Text,
       {},
       "<Scanner><Unknown><Enum><Value IsCurrent=\"true\">x</Value></Enum></Unknown></Scanner>",
       kOk,
       {{sleep, "15"}}},
  };
  // SetUp and TearDown are called by hand so that every case starts from a freshly initialised
  // model.
  for (const SetCurrentCase& c : cases) {
    SetUp();
    ASSERT_TRUE(InitModel(TestAbility(), TestNvm())) << c.name;
    const std::u16string xml = Build(c, *model_);
    EXPECT_EQ(model_->SetCurrent(xml.c_str()), c.result) << c.name;
    // GetSupported returns the held document, which a successful SetCurrent has rewritten.
    auto held = Parse(model_->GetSupported().View());
    for (const Expect& e : c.expect) {
      // A count() expression is compared with the expected text as "=text". A starts-with()
      // expression is tested as it stands and its text is ignored. Both are wrapped in a /Scanner
      // predicate so Exists can evaluate them.
      if (e.path.rfind("count(", 0) == 0 || e.path.rfind("starts-with(", 0) == 0) {
        const std::string test = e.path.rfind("count(", 0) == 0 ? e.path + "=" + e.text : e.path;
        EXPECT_TRUE(Exists(*held, "/Scanner[" + test + "]")) << c.name << ": " << test;
        continue;
      }
      EXPECT_EQ(TextAt(*held, e.path), e.text) << c.name << ": " << e.path;
    }
    // The current document is the held one reduced.
    auto current = Parse(model_->GetCurrent().View());
    EXPECT_FALSE(Exists(*current, "//Limits")) << c.name;
    TearDown();
  }
}

// A refused document changes nothing: not the held document, not the current
// one, not the NVRAM copy that the power timers go to.
TEST_F(SetCurrent, RefusalsChangeNothing) {
  // This well-formed sleep timeout sits beside the faulty element, so any refusal comes from the
  // fault alone.
  const char* sleep30 = "<SleepTimeout><Range><Value>30</Value></Range></SleepTimeout>";
  const struct {
    const char* name;
    std::string text;
    std::uint32_t result;
  } cases[] = {
      {"not XML", "this is no document", kInvalidXml},
      {"an empty document", "", kInvalidXml},
      {"an enumeration without values",
       std::string("<Scanner><HardwareSettings>") + sleep30 + "<PowerSupply><Enum/></PowerSupply></HardwareSettings></Scanner>",
       kInvalidXml},
      {"a range without a value",
       std::string("<Scanner><HardwareSettings><OffTimeout><Range/></OffTimeout>") + sleep30 + "</HardwareSettings></Scanner>",
       kInvalidXml},
      {"a range value that is no number",
       "<Scanner><HardwareSettings><SleepTimeout><Range><Value>nan</Value></Range></SleepTimeout></HardwareSettings>"
       "</Scanner>",
       kInvalidXml},
      {"an infinite range value",
       "<Scanner><HardwareSettings><SleepTimeout><Range><Value>-inf</Value></Range></SleepTimeout></HardwareSettings>"
       "</Scanner>",
       kInvalidXml},
      {"a range value that overflows",
       std::string("<Scanner><HardwareSettings>") + sleep30 +
           "<OffTimeout><Range><Value>1e999</Value></Range></OffTimeout></HardwareSettings></Scanner>",
       kInvalidXml},
      {"a gamma table of 255 values",
       "<Scanner><DocumentSources><List><Item ID=\"ADF\"><ImageSources><List><Item ID=\"Front1\"><Streams><List>"
       "<Item ID=\"Mono1\"><ImageQuality><Gamma><EightBit><Gray>0x00 0x01</Gray></EightBit></Gamma></ImageQuality>"
       "</Item></List></Streams></Item></List></ImageSources></Item></List></DocumentSources></Scanner>",
       kInvalidValue},
      {"a matrix that does not parse",
       "<Scanner><DocumentSources><List><Item ID=\"ADF\"><ImageSources><List><Item ID=\"Front1\"><Streams><List>"
       "<Item ID=\"Mono1\"><ImageQuality><Matrix><TwelveBitMatrix>0x400</TwelveBitMatrix></Matrix></ImageQuality>"
       "</Item></List></Streams></Item></List></ImageSources></Item></List></DocumentSources></Scanner>",
       kInvalidValue},
      // An ID that would select the ADF item if it were pasted into the path.
      {"an ID with quotes",
       "<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" IsSet=\"true\" ID=\"x&quot;] | "
       "//Item[@ID=&quot;ADF\"/></List></DocumentSources></Scanner>",
       kInvalidXml},
      {"an ID with both quotes",
       "<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" IsSet=\"true\" ID=\"a&quot;b'c\"/>"
       "</List></DocumentSources></Scanner>",
       kInvalidXml},
      {"a set item without an ID",
       "<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" IsSet=\"true\"/></List></DocumentSources>"
       "</Scanner>",
       kInvalidXml},
  };
  // Each case compares a snapshot of the model state taken before the refused call with one taken
  // after, and expects them to be equal.
  for (const auto& c : cases) {
    SetUp();
    ASSERT_TRUE(InitModel(TestAbility(), TestNvm())) << c.name;
    const Snapshot before = Take();
    EXPECT_EQ(model_->SetCurrent(U(c.text).c_str()), c.result) << c.name;
    EXPECT_TRUE(Take() == before) << c.name;
    TearDown();
  }
  // A null document pointer is refused with kInvalidXml on a fresh model.
  SetUp();
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  EXPECT_EQ(model_->SetCurrent(nullptr), kInvalidXml);
}

// Faults of the held document are the driver's (0x8002), never a division by 0.
TEST_F(SetCurrent, FaultsOfTheHeldDocument) {
  const struct {
    const char* name;
    const char16_t* attribute;
    const char16_t* value;
  } cases[] = {
      {"a step of 0", u"Step", u"0"},
      {"a negative step", u"Step", u"-1"},
      {"a minimum that is no number", u"Minimum", u"nan"},
      {"a missing maximum", u"Maximum", nullptr},
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_TRUE(InitModel(TestAbility(), TestNvm())) << c.name;
    Held().SeekRootNode();
    ASSERT_TRUE(Held().SetContext(u"//SleepTimeout/Range/Value"));
    if (c.value == nullptr) {
      Held().RemoveAttribute(c.attribute);
    } else {
      Held().SetAttribute(c.attribute, c.value);
    }
    const Snapshot before = Take();
    // The current document is echoed back unchanged, so the only fault lies in the held document.
    // SetCurrent must report kUnexpected and leave the snapshot equal.
    EXPECT_EQ(model_->SetCurrent(model_->GetCurrent().Get()), kUnexpected) << c.name;
    EXPECT_TRUE(Take() == before) << c.name;
    TearDown();
  }
}

// Settings that validate but do not convert leave everything as it was, the
// power timers included.
TEST_F(SetCurrent, FailedCompletionKeepsTheSettingsAndTimers) {
  // With this altered ability, a document asking for over-scan on the top edge passes validation
  // but fails conversion. The sleep change in the same document must then be dropped too.
  pw5150::ScannerAbilityEx ability = TestAbility();
  ability.OpticalRes = 0;
  ability.DriverFunctionSupport2 = 0x80;
  ASSERT_TRUE(InitModel(ability, TestNvm()));
  const Snapshot before = Take();
  const std::u16string xml = Edited(model_->GetCurrent().View(),
                                    {{"//Item[@ID=\"Mono1\"]/Frame/Top", u"OverScan", u"On"},
                                     {"//SleepTimeout/Range/Value", nullptr, u"60"}});
  EXPECT_EQ(model_->SetCurrent(xml.c_str()), kUnexpected);
  EXPECT_TRUE(Take() == before);
  // Unary plus promotes the field to at least int, so a failure prints it as a number. The value
  // 15 is the sleep time from before the call.
  EXPECT_EQ(+model_->GetNvData().PowerSavingTime, 15);
  // And the model still takes settings that do convert.
  const std::u16string sleep60 = Edited(model_->GetCurrent().View(), {{"//SleepTimeout/Range/Value", nullptr, u"60"}});
  // The same model still accepts a sleep-only change and writes 60 to the NVRAM copy.
  EXPECT_EQ(model_->SetCurrent(sleep60.c_str()), kOk);
  EXPECT_EQ(+model_->GetNvData().PowerSavingTime, 60);
}

// An off time of 5 below the sleep time of 30 is raised to 30, and both reach the NVRAM data on
// success.
TEST_F(SetCurrent, TimersTakeEffectWithTheNewSettings) {
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  const std::u16string xml = Edited(model_->GetCurrent().View(),
                                    {{"//SleepTimeout/Range/Value", nullptr, u"30"},
                                     {"//OffTimeout/Range/Value", nullptr, u"5"}});
  EXPECT_EQ(model_->SetCurrent(xml.c_str()), kOk);
  EXPECT_EQ(+model_->GetNvData().PowerSavingTime, 30);
  EXPECT_EQ(+model_->GetNvData().PowerOffTime, 30);
}


// A model whose limits count in lines: the frame pass takes the resolution the
// same document chose (the enumerations are taken first).
TEST_F(SetCurrent, LengthLimitInLinesFollowsTheChosenResolution) {
  // With LongLengthLines 6000, the length limit is 6000 lines at the chosen dpi. At 300 dpi that
  // is 6000*1000/300 = 20000, and at 200 dpi it is 30000. Both are below the requested 38000,
  // hence kAdjusted.
  const struct {
    const char16_t* dpi;
    const char* length;
  } cases[] = {{u"300", "20000"}, {u"200", "30000"}};
  for (const auto& c : cases) {
    SetUp();
    ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
    Held().SeekRootNode();
    // LongLengthLines is added to the held ADF limits, since the resource does not carry it.
    ASSERT_TRUE(Held().SetContext(u"//Item[@ID=\"ADF\"]/Limits"));
    ASSERT_TRUE(Held().SetString(u"LongLengthLines", u"6000"));
    // 200 loses IsCurrent before the chosen value is marked. In the 200 case the last edit
    // restores it, so exactly one resolution is current.
    std::vector<Edit> edits = {{"//Item[@ID=\"Mono1\"]/Resolutions/Enum/Value[.=\"200\"]", u"IsCurrent", nullptr},
                               {"//Item[@ID=\"Mono1\"]/Frame/Length", nullptr, u"38000"}};
    const std::string chosen = "//Item[@ID=\"Mono1\"]/Resolutions/Enum/Value[.=\"" + N(c.dpi) + "\"]";
    // `chosen` lives until the end of the iteration, so the pointer stored in the edit stays valid
    // through Edited.
    edits.push_back({chosen.c_str(), u"IsCurrent", u"true"});
    EXPECT_EQ(model_->SetCurrent(Edited(model_->GetSupported().View(), edits).c_str()), kAdjusted);
    auto held = Parse(model_->GetSupported().View());
    EXPECT_EQ(TextAt(*held, "//Item[@ID=\"Mono1\"]/Frame/Length"), c.length) << N(c.dpi);
    TearDown();
  }
}

}  // namespace
}  // namespace pw::lld::testing
