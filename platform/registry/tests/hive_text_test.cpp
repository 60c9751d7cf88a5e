// The hive file's text form: lossless round trips and clear refusal of malformed text.
#include "hive_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/registry/types.h"

namespace pw::platform::registry::detail {
namespace {

// Copies UTF-16 code units byte for byte in host order, two bytes each, e.g. u"abc" gives six
// bytes; the hex(1) text expected further down assumes a little-endian host.
std::vector<std::uint8_t> Bytes(std::u16string_view units) {
  std::vector<std::uint8_t> out(units.size() * 2);
  std::memcpy(out.data(), units.data(), out.size());
  return out;
}

// Compares two trees recursively: the key name, the values in order (name, type and data), then
// the children paired in their iteration order.
void ExpectSameTree(const Node& a, const Node& b) {
  EXPECT_EQ(a.name(), b.name());
  ASSERT_EQ(a.values().size(), b.values().size());
  for (std::size_t i = 0; i < a.values().size(); ++i) {
    EXPECT_EQ(a.values()[i].name, b.values()[i].name);
    EXPECT_EQ(a.values()[i].type, b.values()[i].type) << i;
    EXPECT_EQ(a.values()[i].data, b.values()[i].data) << i;
  }
  ASSERT_EQ(a.children().size(), b.children().size());
  // Both iterators advance together; the sizes were asserted equal just before, so ib cannot run
  // past its end.
  for (auto ia = a.children().begin(), ib = b.children().begin(); ia != a.children().end(); ++ia, ++ib) {
    ExpectSameTree(*ia->second, *ib->second);
  }
}

// Builds a tree holding every value type, odd names and data with no readable form, writes it,
// parses the text back and requires the same tree and identical text again.
TEST(RegistryHiveText, EveryTypeAndAwkwardTextSurvivesARoundTrip) {
  Node root;
  root.SetValue(u"at root", REG_DWORD, {1, 0, 0, 0});
  // Brackets, quotes and a non-ASCII letter in a key name test escaping inside section headers.
  Node& key = root.ChildOrAdd(u"Software").ChildOrAdd(u"Ma]ker [x] \"q\" caf\u00e9");
  // The explicit length keeps the trailing NUL, which the constructor taking only a pointer would
  // stop at.
  key.SetValue(u"", REG_SZ, Bytes(std::u16string(u"default\0", 8)));
  key.SetValue(u"quote\"back\\slash\nnew\u0001line", REG_SZ, Bytes(std::u16string(u"C:\\ \"x\"\r\n\t\u0007\u6587\0", 14)));
  key.SetValue(u"expand", REG_EXPAND_SZ, Bytes(std::u16string(u"%TEMP%\\a\0", 9)));
  key.SetValue(u"multi", REG_MULTI_SZ, Bytes(std::u16string(u"a\0bc\0\0", 6)));
  key.SetValue(u"empty multi", REG_MULTI_SZ, Bytes(std::u16string(u"\0", 1)));
  key.SetValue(u"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12});
  key.SetValue(u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x88});
  key.SetValue(u"binary", REG_BINARY, {0x00, 0xff, 0x10});
  key.SetValue(u"empty binary", REG_BINARY, {});
  key.SetValue(u"none", REG_NONE, {});
  // A type number outside the named ones must still round-trip with its data.
  key.SetValue(u"big type", 0x12345678, {0xab});
  // Data that its type's readable form cannot hold falls back to hex(...).
  key.SetValue(u"unterminated", REG_SZ, Bytes(u"abc"));
  key.SetValue(u"inner nul", REG_SZ, Bytes(std::u16string(u"a\0b\0", 4)));
  key.SetValue(u"odd bytes", REG_SZ, {0x41, 0x00, 0x00});
  key.SetValue(u"lone surrogate", REG_SZ, Bytes(std::u16string(u"\xD800\0", 2)));
  key.SetValue(u"short dword", REG_DWORD, {1, 2});
  // An empty string inside the list cannot be written in the multi: form, which refuses empty
  // entries, so it falls back to hex.
  key.SetValue(u"multi with empty", REG_MULTI_SZ, Bytes(std::u16string(u"a\0\0b\0\0", 6)));
  root.ChildOrAdd(u"SYSTEM").ChildOrAdd(u"Empty Key");

  const std::string text = WriteHiveText(root);
  Node parsed;
  ParseError error;
  ASSERT_TRUE(ParseHiveText(text, parsed, error)) << error.line << ": " << error.reason << "\n" << text;
  ExpectSameTree(root, parsed);
  // Writing the parsed tree gives the same text, so the output depends only on the tree.
  EXPECT_EQ(WriteHiveText(parsed), text);

  EXPECT_NE(text.find("[Software]\n"), std::string::npos);
  EXPECT_NE(text.find("\"dword\"=dword:12345678\n"), std::string::npos) << text;
  // The readable multi form lists the strings without the final empty terminator.
  EXPECT_NE(text.find("\"multi\"=multi:\"a\",\"bc\"\n"), std::string::npos) << text;
  // Unterminated REG_SZ data falls back to hex with its type number in parentheses.
  EXPECT_NE(text.find("\"unterminated\"=hex(1):61,00,62,00,63,00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[SYSTEM\\Empty Key]\n"), std::string::npos) << text;
}

// Accepts what hand-written text contains: a leading UTF-8 byte-order mark, CRLF line ends,
// comments, blank lines, spaces around '=' and inside hex lists, a short dword, and a section
// header repeated in other case.
TEST(RegistryHiveText, ReadsWhatAPersonWrites) {
  const std::string text =
      "\xEF\xBB\xBFPW5150 registry hive 1\r\n"
      "; a comment\r\n"
      "\r\n"
      "[Software\\TavroData\\TWAIN]\r\n"
      "  \"SAVEPATH\" = \"C:\\\\logs\\\\\"  \r\n"
      "\"DEBUGLEVEL\"=dword:2\r\n"
      "\"Blob\"=hex: 0A , Ff\r\n"
      "[software\\tavrodata\\twain]\r\n"
      "\"DEBUGLEVEL\"=dword:3\r\n";
  Node root;
  ParseError error;
  ASSERT_TRUE(ParseHiveText(text, root, error)) << error.line << ": " << error.reason;
  // The lookup in upper case finds the key, which keeps the spelling of its first header.
  const Node* key = root.Find({u"SOFTWARE", u"TAVRODATA", u"TWAIN"});
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->name(), u"TWAIN");
  // Three values, not four: the second header names the same key, and its DEBUGLEVEL replaces the
  // first one, giving 3.
  ASSERT_EQ(key->values().size(), 3u);
  // The doubled backslashes in the text unescape to single ones, with a NUL terminator appended:
  // nine units.
  EXPECT_EQ(key->FindValue(u"savepath")->data, Bytes(std::u16string(u"C:\\logs\\\0", 9)));
  EXPECT_EQ(key->FindValue(u"DebugLevel")->data, (std::vector<std::uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(key->FindValue(u"blob")->data, (std::vector<std::uint8_t>{0x0a, 0xff}));
}

// Each malformed text must fail, with a non-empty reason and the 1-based line of the fault.
TEST(RegistryHiveText, RefusesMalformedTextWithItsLine) {
  const struct {
    const char* text;
    std::size_t line;
  } cases[] = {
      {"", 1},
      {"REGEDIT4\n[a]\n", 1},
      {"PW5150 registry hive 1\n\"v\"=dword:1\n", 2},
      {"PW5150 registry hive 1\n[a\n", 2},
      {"PW5150 registry hive 1\n[a\\\\b]\n", 2},
      {"PW5150 registry hive 1\n[\\a]\n", 2},
      {"PW5150 registry hive 1\n[a]\n\"v\"=\"unterminated\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=\"bad \\q escape\"\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=dword:123456789\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=hex:1,2\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=hex(zz):01\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=\"x\" trailing\n", 3},
      {"PW5150 registry hive 1\n[a]\nv=\"x\"\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"\"=\"use @ for the default\"\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=multi:\"a\",\"\"\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=\"\xC3\x28\"\n", 3},
      {"PW5150 registry hive 1\n[a]\n\"v\"=\"x\"\n\"w\"=qword:\n", 4},
  };
  for (const auto& c : cases) {
    Node root;
    ParseError error;
    EXPECT_FALSE(ParseHiveText(c.text, root, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.reason.empty());
  }
}

}  // namespace
}  // namespace pw::platform::registry::detail
