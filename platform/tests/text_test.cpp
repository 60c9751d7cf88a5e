// UTF-16/UTF-8 conversion keeps every valid text and refuses malformed input.
#include "platform/text.h"

#include <gtest/gtest.h>

namespace pw::platform {
namespace {

// Every sample must round-trip, including the empty string and a character outside the basic plane
// that needs a surrogate pair.
TEST(Text, RoundTripsEveryPlane) {
  const std::u16string samples[] = {u"", u"PW5150", u"caf\u00e9", u"\u6587\u66f8", u"\U0001F4C4 scan"};
  for (const auto& s : samples) {
    const auto utf8 = Utf16ToUtf8(s);
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(Utf8ToUtf16(*utf8), s);
  }
  // This pins the exact UTF-8 bytes for one two-byte character, not only the round trip.
  EXPECT_EQ(Utf16ToUtf8(u"\u00e9"), "\xC3\xA9");
}

TEST(Text, RefusesMalformedInput) {
  // A lone high surrogate, a lone low surrogate, and a high surrogate followed by a plain letter
  // must all be refused.
  const std::u16string bad16[] = {std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
                                  std::u16string{char16_t(0xD800), u'a'}};
  for (const auto& s : bad16) EXPECT_FALSE(Utf16ToUtf8(s).has_value());

  const char* bad8[] = {"\xC3", "\xE6\x96", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\x80"};
  // Streaming `s` on failure names the sequence that was accepted.
  for (const char* s : bad8) EXPECT_FALSE(Utf8ToUtf16(s).has_value()) << s;
}

// Only ASCII letters fold. A trailing space makes strings unequal, and StartsWith fails when the
// text is shorter than the prefix.
TEST(TextTest, CaseIsIgnoredForAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringCase("\\\\?\\USB#VID_04A9", "\\\\?\\usb#vid_04a9"));
  EXPECT_FALSE(EqualsIgnoringCase("usb", "usb "));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3\xA9", "\xC3\x89"));  // é and É differ outside ASCII
  EXPECT_TRUE(StartsWithIgnoringCase("USB:0x04A9", "usb"));
  EXPECT_FALSE(StartsWithIgnoringCase("us", "usb"));
}

}  // namespace
}  // namespace pw::platform
