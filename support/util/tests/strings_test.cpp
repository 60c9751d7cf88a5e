// String helpers and the log-data folder.
#include <gtest/gtest.h>

#include "platform/root.h"
#include "support/util/log_data_folder.h"
#include "support/util/strings.h"

namespace pw::support {
namespace {

// Matching is exact and case-sensitive over whole strings; a prefix such as "AD" does not match.
TEST(UtilStringsTest, ContainsStringIsExact) {
  const std::vector<std::string> list{"ADF", "Flatbed"};
  EXPECT_TRUE(ContainsString(list, "ADF"));
  EXPECT_FALSE(ContainsString(list, "adf"));
  EXPECT_FALSE(ContainsString(list, "AD"));
  EXPECT_TRUE(ContainsString(std::vector<std::u16string>{u"A"}, u"A"));
  EXPECT_FALSE(ContainsString(std::vector<std::u16string>{u"A"}, u"a"));
}

// Only ASCII a to z change; non-ASCII letters such as é pass through unchanged, in both the narrow
// and the UTF-16 overload.
TEST(UtilStringsTest, UpperCaseChangesOnlyAToZ) {
  EXPECT_EQ(ToUpperCopy("vid_04c5&pid_1234#é"), "VID_04C5&PID_1234#é");
  EXPECT_EQ(ToUpperCopy(u"usb#vid_0a\u00e9"), u"USB#VID_0A\u00e9");
}

TEST(UtilStringsTest, NarrowConversionReportsFailure) {
  struct Case {
    std::u16string text;
    std::optional<std::string> narrow;
  };
  // An empty input converts to an empty string, not to nullopt. A lone low surrogate (0xDC00)
  // cannot be converted and gives nullopt.
  const Case cases[] = {
      {u"", std::string()},
      {u"Scanner", std::string("Scanner")},
      // Needs more bytes than characters: converted whole, never cut or emptied.
      {u"Caf\u00e9 \u6587\u5b57", std::string("Caf\xc3\xa9 \xe6\x96\x87\xe5\xad\x97")},
      {std::u16string(u"a") + char16_t(0xDC00), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ToNarrow(c.text), c.narrow);
}

TEST(UtilLogDataFolderTest, FolderStaysInsideTheDataArea) {
  // The expected folder has a trailing separator.
  const std::filesystem::path expected =
      platform::AreaFolder(platform::Area::Data) / "Lumora" / "Diagnostics" / "LOGDATA" / "";
  struct Case {
    const char* company;
    const char* sub;
    bool ok;
  };
  // Either slash kind, leading, trailing and doubled separators are all accepted. A ".." that
  // climbs out of the folder, a company containing a slash or "..", and an empty company are all
  // refused.
  const Case cases[] = {
      {"Lumora", "Diagnostics\\LOGDATA", true},   {"Lumora", "\\Diagnostics\\LOGDATA\\", true},
      {"Lumora", "Diagnostics/LOGDATA/", true},   {"Lumora", "Diagnostics\\\\LOGDATA", true},
      {"Lumora", "Diagnostics\\..\\..\\x", false}, {"..", "Diagnostics", false},
      {"Lu/mora", "Diagnostics", false},          {"", "Diagnostics", false},
  };
  for (const Case& c : cases) {
    // The sentinel shows that the output is written only on success.
    std::filesystem::path folder = "untouched";
    EXPECT_EQ(GetLogDataFolder(c.company, c.sub, folder), c.ok) << c.company << " " << c.sub;
    EXPECT_EQ(folder, c.ok ? expected : std::filesystem::path("untouched")) << c.sub;
  }
}

}  // namespace
}  // namespace pw::support
