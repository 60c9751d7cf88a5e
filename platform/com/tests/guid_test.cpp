// GUID text form: the parse table, upper-case formatting and the Windows conversions.
#include <gtest/gtest.h>

#include <cctype>
#include <unordered_set>

#include "platform/com/guid.h"

namespace pw::platform::com {
namespace {

constexpr GUID kHal = GuidLiteral("{7844D642-12BB-435B-B110-636EBA93D706}");
// GuidLiteral works at compile time: the groups fill Data1..Data3 in the order written.
static_assert(kHal.Data1 == 0x7844D642 && kHal.Data2 == 0x12BB && kHal.Data3 == 0x435B);
// Data4 takes the last two groups byte by byte, first byte first.
static_assert(kHal.Data4[0] == 0xB1 && kHal.Data4[7] == 0x06);

struct ParseCase {
  const char* text;
  bool good;
};

TEST(Guid, ParseTable) {
  // Accepted text is exactly a brace, five dash-separated hex groups of 8, 4, 4, 4 and 12 digits,
  // and a closing brace. Anything else, blanks included, is refused.
  const ParseCase cases[] = {
      {"{7844D642-12BB-435B-B110-636EBA93D706}", true},
      {"{7844d642-12bb-435b-b110-636eba93d706}", true},  // either case
      {"{00000000-0000-0000-0000-000000000000}", true},
      {"7844D642-12BB-435B-B110-636EBA93D706", false},    // no braces
      {"{7844D642-12BB-435B-B110-636EBA93D706", false},   // one brace
      {"(7844D642-12BB-435B-B110-636EBA93D706)", false},  // other brackets
      {"{7844D642-12BB-435B-B110-636EBA93D70}", false},   // short
      {"{7844D642-12BB-435B-B110-636EBA93D7066}", false}, // long
      {"{7844D642:12BB-435B-B110-636EBA93D706}", false},  // wrong separator
      {"{7844D64-212BB-435B-B110-636EBA93D706}", false},  // misplaced dash
      {"{7844D642-12BB-435B-B110636EBA93D706-}", false},  // dash in the last group
      {"{7844D64G-12BB-435B-B110-636EBA93D706}", false},  // not hex
      {"{ 844D642-12BB-435B-B110-636EBA93D706}", false},  // blank
      {" {7844D642-12BB-435B-B110-636EBA93D706}", false}, // surrounding blank
      {"", false},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<GUID> parsed = ParseGuid(std::string_view(c.text));
    EXPECT_EQ(parsed.has_value(), c.good);
    if (parsed) {
      // Accepted text must round-trip, differing from the formatted form only in letter case.
      std::string upper(c.text);
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(FormatGuid(*parsed), upper);
    }
  }
  EXPECT_EQ(ParseGuid(std::string_view("{7844d642-12bb-435b-b110-636eba93d706}")), kHal);
}

TEST(Guid, FormatsUpperCaseAndRoundTrips) {
  EXPECT_EQ(FormatGuid(kHal), "{7844D642-12BB-435B-B110-636EBA93D706}");
  EXPECT_EQ(FormatGuidU16(kHal), u"{7844D642-12BB-435B-B110-636EBA93D706}");
  const GUID small{0x1, 0x2, 0x3, {0, 1, 2, 3, 4, 5, 6, 7}};
  // Each field is zero-padded to its full width, and each Data4 byte to two digits.
  EXPECT_EQ(FormatGuid(small), "{00000001-0002-0003-0001-020304050607}");
  EXPECT_EQ(ParseGuid(std::u16string_view(FormatGuidU16(small))), small);
}

TEST(Guid, WindowsConversions) {
  OLECHAR buffer[39];
  // The size counts the NUL: 38 characters plus 1. Too small a buffer gives 0, and success returns
  // the count with the NUL.
  EXPECT_EQ(StringFromGUID2(kHal, buffer, 38), 0);  // no room for the NUL
  ASSERT_EQ(StringFromGUID2(kHal, buffer, 39), 39);
  EXPECT_EQ(std::u16string_view(buffer), u"{7844D642-12BB-435B-B110-636EBA93D706}");

  CLSID clsid{};
  EXPECT_EQ(CLSIDFromString(buffer, &clsid), S_OK);
  EXPECT_EQ(clsid, kHal);
  // The digits without braces are no class string (the in-process HAL relies on it).
  EXPECT_EQ(CLSIDFromString(u"7844D642-12BB-435B-B110-636EBA93D706", &clsid), CO_E_CLASSSTRING);
  // A failed parse leaves the output zeroed.
  EXPECT_EQ(clsid, GUID_NULL);
  // A null string is an argument error, not a malformed class string.
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
}

TEST(Guid, OrdersAndHashes) {
  const GUID a = GuidLiteral("{00000001-0000-0000-0000-000000000000}");
  const GUID b = GuidLiteral("{00000001-0000-0000-0000-000000000001}");
  EXPECT_LT(a, b);
  EXPECT_NE(a, b);
  // The duplicate of a collapses, leaving two entries.
  std::unordered_set<GUID> set{a, b, a};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains(b));
}

}  // namespace
}  // namespace pw::platform::com
