// Private-profile files: look-ups, defaults, numbers and rewrites that keep the rest of the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/profile/private_profile.h"

namespace pw::platform::profile {
namespace {

class PrivateProfile : public ::testing::Test {
 protected:
  // Each test works on test.ini under the directory named by PW5150_ROOT, which must be set. Write
  // replaces that file's contents.
  void SetUp() override { file_ = std::filesystem::path(std::getenv("PW5150_ROOT")) / "test.ini"; }
  // Binary mode keeps the line endings exactly as given.
  void Write(const char* text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string Text() {
    std::stringstream s;
    s << std::ifstream(file_, std::ios::binary).rdbuf();
    return s.str();
  }
  std::filesystem::path file_;
};

TEST_F(PrivateProfile, ReadsCaseInsensitiveNamesTrimmedAndUnquoted) {
  // This mixes CRLF and LF lines and puts a comment before any section. The lookups below use
  // different letter cases from the ones written here.
  Write("; comment\r\n[English]\r\n PAPERSIZE = 12 \r\nPaperSize0=\"Card\"\r\n[Data]\nEnable2ndLength=0\n");
  EXPECT_EQ(ReadString(file_, "english", "papersize"), "12");
  EXPECT_EQ(ReadString(file_, "ENGLISH", "PAPERSIZE0"), "Card");
  EXPECT_EQ(ReadString(file_, "Data", "Enable2ndLength"), "0");
  EXPECT_EQ(ReadString(file_, "Data", "PAPERSIZE"), std::nullopt);
  // A file that does not exist reads as having no keys.
  EXPECT_EQ(ReadString(file_ / "missing", "Data", "x"), std::nullopt);
}

TEST_F(PrivateProfile, StringsCutToTheBufferAndNumbersFallBack) {
  Write("[s]\nname=Letter - 8.5 x 11 in\nnum=42abc\nneg=-3\nword=abc\n");
  char buffer[7];
  // A 7-byte buffer holds 6 characters and the NUL.
  EXPECT_EQ(GetPrivateProfileString("s", "name", "x", buffer, sizeof buffer, file_), 6u);
  EXPECT_STREQ(buffer, "Letter");
  EXPECT_EQ(GetPrivateProfileString("s", "none", "dflt", buffer, sizeof buffer, file_), 4u);
  EXPECT_STREQ(buffer, "dflt");
  struct Case { const char* key; std::int32_t fallback; std::uint32_t expected; };
  // "neg" is expected as 0u - 3u. "word" gives 0 because the key exists, and only the missing key
  // "none" takes its fallback.
  for (const Case& c : {Case{"num", 1, 42}, Case{"neg", 1, 0u - 3u}, Case{"word", 1, 0}, Case{"none", 10, 10}}) {
    EXPECT_EQ(GetPrivateProfileInt("s", c.key, c.fallback, file_), c.expected) << c.key;
  }
}

TEST_F(PrivateProfile, WritesReplaceAddAndKeepOtherLines) {
  Write("; keep me\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
  EXPECT_TRUE(WritePrivateProfileString("A", "X", "10", file_));
  EXPECT_TRUE(WritePrivateProfileString("a", "z", "3", file_));
  EXPECT_TRUE(WritePrivateProfileString("c", "w", "4", file_));
  // X=10 replaces x=1 in place, z=3 goes in before the blank line, and [c] is appended. Every line
  // now ends in CRLF.
  EXPECT_EQ(Text(), "; keep me\r\n[a]\r\nX=10\r\nz=3\r\n\r\n[b]\r\ny=2\r\n[c]\r\nw=4\r\n");
  EXPECT_FALSE(WritePrivateProfileString("a", "x", "two\nlines", file_));
  // The temp file cannot be created in a directory that does not exist.
  EXPECT_FALSE(WritePrivateProfileString("a", "x", "1", file_.parent_path() / "no" / "such.ini"));
  // Neither refused write changed the file.
  EXPECT_EQ(ReadString(file_, "a", "x"), "10");
}

}  // namespace
}  // namespace pw::platform::profile
