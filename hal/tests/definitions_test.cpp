// The shared HAL definitions: the identifier list, the documents, the code word and the result values.
#include <gtest/gtest.h>

#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/kelhal.h"
#include "hal/results.h"

namespace pw::hal {
namespace {

// The list is a single line. Each HALGUID element follows 31 spaces and holds the 38-character
// braced text of the coclass at its index. The closing tag also follows 31 spaces, so the last 43
// characters are those spaces plus the 12 characters of "</HALIDList>".
TEST(HalDefinitions, IdListIsOneLineOf1026CharactersInIndexOrder) {
  const std::u16string list = HalIdListDocument();
  EXPECT_EQ(list.size(), 1026u);
  EXPECT_EQ(list.rfind(u"<HALIDList ScannerModel=\"PW5150\">", 0), 0u);
  EXPECT_EQ(list.find(u"\n"), std::u16string::npos);
  std::size_t at = 0;
  for (int index = 0; index < 10; ++index) {
    const std::string id = "<HALGUID ID=\"" + std::to_string(index) + "\">";
    at = list.find(std::u16string(id.begin(), id.end()), at);
    ASSERT_NE(at, std::u16string::npos);
    EXPECT_EQ(list.substr(at - 31, 31), std::u16string(31, u' '));
    EXPECT_EQ(list.substr(at + id.size(), 38), ClsidText(kScannerCoclasses[index]));
  }
  EXPECT_EQ(list.substr(list.size() - 43), std::u16string(31, u' ') + u"</HALIDList>");
  EXPECT_EQ(ClsidText(kScannerCoclasses[0]), u"{66AF9EA9-2B39-4E42-BC90-D414C75F743C}");
}

TEST(HalDefinitions, DocumentsAsTheirWritersLayThemOut) {
  // The CLSID document puts the braced identifier on its own line between CRLF line ends, indented
  // by one tab.
  EXPECT_EQ(HalClsidDocument(kScannerCoclasses[9]), u"<HAL_CLSID>\r\n\t{EDA6FAAB-5D77-48DC-B96A-7110A8CFA29A}\r\n</HAL_CLSID>");
  EXPECT_EQ(AllocateVBufferParameters(u"Raster", 4096),
            u"<Parameters><MMFName>Raster</MMFName><ReqSize>4096</ReqSize></Parameters>");
  EXPECT_EQ(ReleaseVBufferParameters(u"Raster"), u"<Parameters><MMFName>Raster</MMFName></Parameters>");
  EXPECT_EQ(BufferDocument(u"B-1"), u"<Buffer><Name>B-1</Name></Buffer>");
}

TEST(HalDefinitions, CodeWordFieldsAndResultValues) {
  constexpr std::int32_t word = 0x7FABCD0E;
  // 0x7FABCD0E holds command 0x0E = 14 in its low byte, value 0xABCD in the next 16 bits, and
  // flags 0x7F in its top byte. With bit 31 clear it counts as standard, while 0x80000003 does
  // not.
  EXPECT_EQ(ControlCodeCommand(word), 14u);
  EXPECT_EQ(ControlCodeValue(word), 0xABCDu);
  EXPECT_EQ(ControlCodeFlags(word), 0x7Fu);
  EXPECT_FALSE(IsNonStandardControlCode(word));
  EXPECT_TRUE(IsNonStandardControlCode(static_cast<std::int32_t>(0x80000003u)));
  EXPECT_EQ(static_cast<std::uint32_t>(KELHAL_E_VBUFFER_EXISTS), 0x80070050u);
  EXPECT_EQ(static_cast<std::uint32_t>(KELHAL_E_VBUFFER_NOT_FOUND), 0x80070002u);
  EXPECT_EQ(static_cast<std::uint32_t>(KELHAL_E_NOT_LOCKED), 0xE0010001u);
  EXPECT_EQ(static_cast<std::uint32_t>(KELHAL_E_BAD_SESSION_LEVEL), 0xE0010007u);
  EXPECT_EQ(com::FormatGuid(IKELHAL::kIid), "{7844D642-12BB-435B-B110-636EBA93D706}");
}

}  // namespace
}  // namespace pw::hal
