// The string-table parser: which lines a table may hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "../string_table.h"

namespace pw::platform::resources_detail {
namespace {

std::optional<std::map<std::uint32_t, std::u16string>> Parse(std::string_view text) {
  std::vector<std::byte> bytes(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return ParseStringTable(bytes);
}

TEST(StringTableTest, MalformedTablesAreRefusedWhole) {
  const char* malformed[] = {
      "1\tok\nabc\tletters",        // id not a number
      "1\tok\n\tno id",             // empty id
      "1\tok\n7 space instead",     // no tab
      "65536\ttoo big",             // above 16 bits
      "100000\ttoo long",           // six digits
      "-1\tnegative",
      "5\tfirst\n5\tsecond",        // id given twice
      "5\tbad \xC3 utf-8",          // truncated sequence
      "5\tsurrogate \xED\xA0\x80",  // encoded surrogate
  };
  for (const char* text : malformed) EXPECT_FALSE(Parse(text).has_value()) << text;
}

TEST(StringTableTest, EmptyTablesAndLeadingZeros) {
  EXPECT_TRUE(Parse("")->empty());
  EXPECT_TRUE(Parse("\n# nothing\n\r\n")->empty());
  EXPECT_EQ(Parse("007\tseven")->at(7), u"seven");
}

}  // namespace
}  // namespace pw::platform::resources_detail
