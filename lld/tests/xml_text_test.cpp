// Outside text in the driver's documents: the resource loader's checks, the device list's CDATA and the safe-text rules.
#include <gtest/gtest.h>

#include "lld/deviceless_codes.h"
#include "lld/kel_base_lld.h"
#include "lld/scanner_enum.h"
#include "lld/xml_text.h"

namespace pw::lld::testing {
namespace {

TEST(XmlResources, LoaderAcceptsOnlyMarkedWholeUtf16) {
  struct Case {
    std::uint32_t id;
    bool ok;
    std::u16string text;
  } cases[] = {
      {IDR_XML_SUPPORTED_SETTINGS, true, u"<SupportedSettings Test=\"1\"/>"},
      {901, false, {}},          // no byte-order mark
      {902, false, {}},          // an odd byte count
      {903, true, u"<A/>"},      // ends at its first NUL
      {904, false, {}},          // no such resource
  };
  for (const Case& c : cases) {
    // Prefilled so that the failing cases prove a failed load leaves the output unchanged.
    com::Bstr text(std::u16string_view(u"before"));
    EXPECT_EQ(CKELBaseLLD::GetXMLfromResources(c.id, text), c.ok) << c.id;
    EXPECT_EQ(text, c.ok ? std::u16string_view(c.text) : std::u16string_view(u"before")) << c.id;
  }
}

// The cases show the rules: text stops at the first NUL and is cut to `width` code units. Controls
// other than tab, U+FFFE, U+FFFF and lone surrogates become U+FFFD, while a valid surrogate pair
// is kept; for example, "ABCDEFGH" at width 4 gives "ABCD".
TEST(XmlText, OutsideTextCannotBreakADocument) {
  struct Case {
    std::u16string in;
    std::size_t width;
    std::u16string out;
  } cases[] = {
      {u"SN-0001", 24, u"SN-0001"},
      {std::u16string(u"AB\0CD", 5), 24, u"AB"},
      {u"ABCDEFGH", 4, u"ABCD"},
      {u"A\x01" u"B\x1F\tC", 24, u"A\uFFFDB\uFFFD\tC"},
      {u"\uFFFE\uFFFF", 24, u"\uFFFD\uFFFD"},
      {u"x\xD800y", 24, u"x\uFFFDy"},
      {u"\xD83D\xDE00", 24, u"\xD83D\xDE00"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlSafeText(c.in, c.width), c.out);
  // "]]>" is split across two sections ("a]]" then ">b"), so the sections' contents joined read
  // back as "a]]>b".
  EXPECT_EQ(CdataSection(u"a]]>b"), u"<![CDATA[a]]]]><![CDATA[>b]]>");
  EXPECT_EQ(CdataSection(u"a\x02"), u"<![CDATA[a\uFFFD]]>");
}

// An empty list still yields the opening and closing tags. IDs count from 0 in input order, and
// each path gets its own CDATA section.
TEST(DeviceListDocument, PathsInOrderInCdata) {
  EXPECT_EQ(DeviceListXml({}), u"<DeviceList ScannerModel=\"PW5150\">\r\n</DeviceList>");
  EXPECT_EQ(DeviceListXml({u"p0", u"p]]>1"}),
            u"<DeviceList ScannerModel=\"PW5150\">\r\n"
            u"\t<DeviceID ID=\"0\"><![CDATA[p0]]></DeviceID>\r\n"
            u"\t<DeviceID ID=\"1\"><![CDATA[p]]]]><![CDATA[>1]]></DeviceID>\r\n"
            u"</DeviceList>");
}

// Matching is case-sensitive, since the upper-case path fails. A product id of 0xFFFF matches any
// product of the vendor, but a vendor id of 0xFFFF matches nothing, not even vid_ffff.
TEST(ScannerEnum, MatchesTheModelsIds) {
  const CScannerEnum model(0xF0E5, 0x5150);
  EXPECT_TRUE(model.Matches(u"\\\\?\\usb#vid_f0e5&pid_5150#S#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"));
  EXPECT_FALSE(model.Matches(u"\\\\?\\usb#vid_f0e5&pid_5151#S#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"));
  EXPECT_FALSE(model.Matches(u"\\\\?\\usb#VID_F0E5&PID_5150#S#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"));
  EXPECT_TRUE(CScannerEnum(0xF0E5, 0xFFFF).Matches(u"\\\\?\\usb#vid_f0e5&pid_0001#S#{x}"));
  EXPECT_FALSE(CScannerEnum(0xFFFF, 0xFFFF).Matches(u"\\\\?\\usb#vid_ffff&pid_ffff#S#{x}"));
}

}  // namespace
}  // namespace pw::lld::testing
