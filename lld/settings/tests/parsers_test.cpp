// The gamma and matrix parsers, the tone curve and element paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lld/settings/settings_xml.h"
#include "settings_fixture.h"

namespace pw::lld::testing {
namespace {

// Table builds `values` hex entries, where entry i is (i*7)&0xFF in "0x%02X" form. For example,
// i=37 gives 259&0xFF=3, written "0x03". Every 16th entry starts on a new CRLF line with
// indentation instead of the separator, so parsers must accept line breaks and blank runs.
std::string Table(int values, const char* separator = " ") {
  std::string text;
  for (int i = 0; i < values; ++i) {
    // Eight bytes hold "0xFF" and its NUL with room to spare.
    char value[8];
    std::snprintf(value, sizeof(value), "0x%02X", (i * 7) & 0xFF);
    // No separator comes before the first entry, so two values read "0x00 0x07".
    if (i > 0) text += (i % 16 == 0) ? "\r\n      " : separator;
    text += value;
  }
  return text;
}

using Parsers = SettingsTest;

// Each case feeds one text to ParseGamma and compares the result with the expected outcome. The
// table is compared only when parsing succeeds. Table(256) begins "0x00 0x07", so the edits at
// offset 5 hit the second value. replace(5,4,"  12") drops its prefix. replace(7,1,"G") gives
// "0xG7". replace(5,4,"0x1") leaves "0x1", which misaligns every later value.
TEST_F(Parsers, GammaTables) {
  const struct {
    const char* name;
    std::string text;
    bool parses;
  } cases[] = {
      {"256 values, line breaks and indentation", Table(256), true},
      {"runs of blanks fold to one", Table(256, "   "), true},
      {"255 values", Table(255), false},
      {"one value without its 0x", Table(256).replace(5, 4, "  12"), false},
      {"a letter that is no hex digit", Table(256).replace(7, 1, "G"), false},
      {"one digit too few shifts every later value", Table(256).replace(5, 4, "0x1"), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    // The table starts zeroed, so any value a successful parse leaves unwritten shows up as a
    // mismatch.
    std::uint8_t table[256] = {};
    EXPECT_EQ(model_->ParseGamma(U(c.text), table), c.parses) << c.name;
    if (c.parses) {
      for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], (i * 7) & 0xFF) << c.name;
    }
  }
  // A null output table is refused even when the text itself is a valid 256-value table.
  EXPECT_FALSE(model_->ParseGamma(U(Table(256)), nullptr));
}

// ParseMatrix needs exactly nine hex values, with line breaks and blank runs allowed between them.
// Eight values, or a ninth that is not hex, makes it fail. The first and last entries are checked
// to confirm the order is kept.
TEST_F(Parsers, Matrices) {
  const struct {
    const char* text;
    bool parses;
    std::uint16_t first, last;
  } cases[] = {
      {"0x400 0x000 0x000 0x000 0x400 0x000 0x000 0x000 0x400", true, 0x400, 0x400},
      {"0x12B 0x24B 0x072 0x12B 0x24B 0x072 0x12B\r\n0x24B   0xFFF", true, 0x12B, 0xFFF},
      {"0x400 0x000 0x000 0x000 0x400 0x000 0x000 0x000", false, 0, 0},
      {"0x400 0x000 0x000 0x000 0x400 0x000 0x000 0x000 0xXYZ", false, 0, 0},
  };
  for (const auto& c : cases) {
    std::uint16_t matrix[9] = {};
    EXPECT_EQ(model_->ParseMatrix(U(c.text), matrix), c.parses) << c.text;
    if (c.parses) {
      EXPECT_EQ(matrix[0], c.first) << c.text;
      EXPECT_EQ(matrix[8], c.last) << c.text;
    }
  }
}

// With brightness 128, contrast 128 and gamma 1 the curve leaves every one of the 256 levels
// unchanged.
TEST(ToneCurvePoint, NeutralToneIsTheIdentity) {
  for (int level = 0; level <= 255; ++level) {
    EXPECT_EQ(ToneCurvePoint(static_cast<std::uint8_t>(level), 128, 128, 1.0), level) << level;
  }
}

TEST(ToneCurvePoint, Points) {
  const struct {
    std::uint8_t level, brightness, contrast;
    double gamma;
    std::int32_t point;
  } cases[] = {
      // b = -1/128: e = 1 * 127/128; f = 1/128, g = 2f, h = 1 - g/2 = 127/128 -> 253.
      {255, 127, 128, 1.0, 253},
      // b = 127/128: e = 127/128, f = 1/128, h = 1 - 1/128 -> 253.
      {0, 255, 128, 1.0, 253},
      // brightness 0: b = -1, e = 0.
      {200, 0, 128, 1.0, 0},
      // contrast 255: c = 127/128, k = 128; 0.8^128 is tiny, so h = 1 - tiny/2 -> 254.
      {153, 128, 255, 1.0, 254},
      // gamma 2: sqrt(0.25) * 255 = 127.5 (level 64 is 0.25098..: 0.50098 * 255).
      {64, 128, 128, 2.0, 127},
      // Gamma 0: h to the power infinity is 0; gamma -1: 255 / 100 * 255 = 650.
      {100, 128, 128, 0.0, 0},
      {100, 128, 128, -1.0, 650},
      // Never an undefined number.
      {100, 128, 128, std::numeric_limits<double>::quiet_NaN(), 0},
  };
  // The point is a signed 32-bit value and is not clamped to 0..255, as the gamma -1 case yielding
  // 650 shows. A NaN gamma gives 0 rather than an undefined conversion.
  for (const auto& c : cases) {
    EXPECT_EQ(ToneCurvePoint(c.level, c.brightness, c.contrast, c.gamma), c.point)
        << int(c.level) << " " << int(c.brightness) << " " << int(c.contrast) << " " << c.gamma;
  }
}

// GetContextPath rebuilds the absolute path from the root to the context node. Every Item step
// carries its ID predicate and the Brightness step keeps its DependsOnValue predicate, whatever
// short query reached the node.
TEST_F(Parsers, ContextPathNamesIdsAndVariants) {
  ASSERT_TRUE(InitModel(TestAbility(), TestNvm()));
  auto doc = Parse(model_->GetSupported().View());
  doc->SeekRootNode();
  ASSERT_TRUE(doc->SetContext(u"//Item[@ID=\"Color1\"]/Brightness[@DependsOnValue=\"Red\"]/Range/Value"));
  EXPECT_EQ(N(GetContextPath(*doc).View()),
            "/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]/ImageSources/List/Item[@ID=\"Front1\"]/Streams/List/"
            "Item[@ID=\"Color1\"]/Brightness[@DependsOnValue=\"Red\"]/Range/Value");
  // A second query replaces the context, and the rebuilt path then holds only that node's own
  // ancestors.
  ASSERT_TRUE(doc->SetContext(u"//Item[@ID=\"ADF\"]/LongLengthEnabled/Enum"));
  EXPECT_EQ(N(GetContextPath(*doc).View()), "/Scanner/DocumentSources/List/Item[@ID=\"ADF\"]/LongLengthEnabled/Enum");
  // The context stays where it was.
  com::Bstr name;
  ASSERT_TRUE(doc->GetCurrentNodeName(name));
  EXPECT_EQ(N(name.View()), "Enum");
}

// Client IDs go into paths as literals, whatever quotes they hold: the path
// selects the item with that very ID and nothing else.
TEST(XPathLiteral, SelectsExactlyTheItemWithThatId) {
  // Some IDs contain both quote kinds or XPath fragments that, pasted between plain double quotes,
  // would end the literal early and also select the ADF item.
  for (const std::string id : {"plain", "with \"double\"", "with 'single'", "both \" and '", "\"]|//*[\"",
                               "x\"] | //Item[@ID=\"ADF"}) {
    // Each ID gets a fresh document whose second Item starts with an empty ID that is then
    // overwritten.
    auto doc = Parse(U("<L><Item ID=\"ADF\"/><Item ID=\"\"/></L>"));
    doc->SeekRootNode();
    ASSERT_TRUE(doc->SetContext(u"Item[2]"));
    ASSERT_TRUE(doc->SetAttribute(u"ID", U(id).c_str()));
    const std::u16string path = GetContextPath(*doc).ToU16String();
    // The path is resolved again from the root, so it must find the item on its own and not rely
    // on the context already sitting there.
    doc->SeekRootNode();
    ASSERT_TRUE(doc->SetContext(path.c_str())) << id << " " << N(path);
    EXPECT_EQ(N(AttributeOf(*doc, u"ID").value()), id);
    // No second match proves the path selected only the edited item and never the one with ID
    // "ADF".
    EXPECT_FALSE(doc->SeekNextSelected()) << id;
  }
}

// DeviceText reads at most `width` bytes and stops at the first NUL. It replaces control bytes
// with '?' while keeping tab, and widens bytes above 0x7F as Latin-1, which N then shows as UTF-8.
TEST(DeviceText, CutAtNulAndWidthWithUnsafeCharactersReplaced) {
  const struct {
    std::string bytes;
    std::size_t width;
    std::string text;
  } cases[] = {
      {"PW5150SIM0001", 24, "PW5150SIM0001"},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", 24, "ABCDEFGHIJKLMNOPQRSTUVWX"},  // full, no NUL
      {std::string("AB\0CD", 5), 5, "AB"},
      {"A\x01" "B\x1F\tC", 6, "A?B?\tC"},
      {"1.07XYZW", 4, "1.07"},
      {"caf\xE9", 4, "caf\xC3\xA9"},  // Latin-1 bytes widen to their characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(N(DeviceText(c.bytes.data(), c.width)), c.text);
  }
}

}  // namespace
}  // namespace pw::lld::testing
