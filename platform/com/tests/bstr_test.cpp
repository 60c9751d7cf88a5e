// BSTR layout, lengths, null semantics and the Bstr holder's ownership and conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/bstr_holder.h"

namespace pw::platform::com {
namespace {

// The 4 bytes just before the text hold the length in bytes. memcpy reads them without assuming
// alignment.
std::uint32_t PrefixOf(BSTR text) {
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - 4, 4);
  return bytes;
}

TEST(Bstr, LayoutHasByteLengthPrefixAndTerminator) {
  const char16_t text[] = u"ab\0cd";  // embedded NUL, 5 characters
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(s, nullptr);
  // Five UTF-16 units at 2 bytes each make a prefix of 10.
  EXPECT_EQ(PrefixOf(s), 10u);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(SysStringByteLen(s), 10u);
  EXPECT_EQ(std::u16string_view(s, 5), std::u16string_view(text, 5));
  EXPECT_EQ(s[5], u'\0');
  SysFreeString(s);
}

TEST(Bstr, AllocStringStopsAtFirstNul) {
  BSTR s = SysAllocString(u"ab\0cd");
  // Without a length, the source ends at its first NUL, so only "ab" is kept.
  EXPECT_EQ(SysStringLen(s), 2u);
  SysFreeString(s);
}

TEST(Bstr, ByteLenKeepsOddLengthAndTerminates) {
  BSTR s = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringByteLen(s), 3u);
  // Character length is the byte length halved and rounded down: 3 bytes give 1.
  EXPECT_EQ(SysStringLen(s), 1u);
  const char* bytes = reinterpret_cast<const char*>(s);
  EXPECT_EQ(std::string(bytes, 3), "abc");
  // Two zero bytes follow the odd-length text, so the string still ends with a whole UTF-16 NUL.
  EXPECT_EQ(bytes[3], '\0');
  EXPECT_EQ(bytes[4], '\0');
  SysFreeString(s);
}

TEST(Bstr, NullIsAnEmptyStringEverywhere) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);

  // A null source with a length gives zeroed room to fill.
  BSTR room = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(SysStringLen(room), 3u);
  // Reading 4 units takes in the terminator after the 3 zeroed characters.
  EXPECT_EQ(std::u16string_view(room, 4), std::u16string_view(u"\0\0\0\0", 4));
  SysFreeString(room);

  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(Bstr, OverlongRequestsFailInsteadOfWrapping) {
  // 0x80000000 characters at 2 bytes each is 2^32 bytes, which wraps a 32-bit prefix to 0.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
  // The terminator on top of the largest byte count would overflow as well.
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocReplacesAndAcceptsItsOwnText) {
  BSTR s = SysAllocString(u"hello world");
  // The source points into the string being replaced, so its text must be read before the old
  // buffer goes.
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 6, 5));  // source inside the old string
  EXPECT_EQ(std::u16string_view(s, SysStringLen(s)), u"world");
  // A null source leaves a null string, which counts as success.
  ASSERT_TRUE(SysReAllocString(&s, nullptr));
  EXPECT_EQ(s, nullptr);
  // With no string to replace, the call fails.
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
  SysFreeString(s);
}

TEST(BstrHolder, OwnsCopiesAndHandsOver) {
  Bstr a(u"abc");
  Bstr b = a;  // deep copy
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(a, b);

  BSTR raw = b.Detach();
  EXPECT_TRUE(b.IsNull());
  Bstr c = Bstr::TakeOwnership(raw);
  EXPECT_EQ(c, u"abc");

  BSTR out = nullptr;
  ASSERT_EQ(c.CopyTo(&out), S_OK);
  EXPECT_NE(out, c.Get());
  SysFreeString(out);
  EXPECT_EQ(c.CopyTo(nullptr), E_POINTER);

  // A callee filling an out-argument through Put.
  Bstr filled(u"old");
  *filled.Put() = SysAllocString(u"new");
  EXPECT_EQ(filled, u"new");

  // Append grows the held string in place: "abc" plus "def".
  c.Append(u"def");
  EXPECT_EQ(c.View(), u"abcdef");
}

TEST(BstrHolder, NullAndEmptyCompareEqualButStayDistinct) {
  Bstr null_text;
  Bstr empty(u"");
  EXPECT_TRUE(null_text.IsNull());
  EXPECT_FALSE(empty.IsNull());
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(null_text, empty);
  // The cast picks the C-string constructor; a null source gives a null string, not an empty one.
  EXPECT_EQ(Bstr(static_cast<LPCOLESTR>(nullptr)).Get(), nullptr);
  // Copying a null string gives null, not a fresh empty string.
  EXPECT_EQ(null_text.Copy(), nullptr);
}

TEST(BstrHolder, ConvertsUtf8BothWaysAndReportsBadText) {
  std::optional<Bstr> text = Bstr::FromUtf8("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x93\xA0");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->View(), u"Gr\u00FC\u00DF \U0001F4E0");
  EXPECT_EQ(text->ToUtf8(), "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x93\xA0");

  // Never an empty string in place of text that does not convert.
  EXPECT_FALSE(Bstr::FromUtf8("bad \xC3").has_value());
  const char16_t lone_surrogate[] = {u'a', 0xD800, u'b'};
  // A lone high surrogate has no UTF-8 form, so conversion gives no value.
  EXPECT_FALSE(Bstr(std::u16string_view(lone_surrogate, 3)).ToUtf8().has_value());

  // Embedded NULs survive both ways.
  std::optional<Bstr> nul = Bstr::FromUtf8(std::string_view("a\0b", 3));
  ASSERT_TRUE(nul.has_value());
  // Length counts UTF-16 units, with the NUL as one of the 3.
  EXPECT_EQ(nul->Length(), 3u);
  EXPECT_EQ(nul->ToUtf8(), std::string("a\0b", 3));
}

}  // namespace
}  // namespace pw::platform::com
