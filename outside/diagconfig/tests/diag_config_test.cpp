// Reading the diagnostic configuration file.
#include <gtest/gtest.h>

#include "diagconfig/diag_config.h"

namespace pw::diagconfig {
namespace {

// Covers trailing spaces, CRLF, '=' with and without spaces, both comment signs, a spaced section
// name and a reopened section. PW5150 appears twice but counts once; its second "KEL 5150 LLD = 3"
// replaces the 7 without listing the feature again.
TEST(DiagConfigParseTest, ReadsEmitterProductsAndLevels) {
  const DiagConfig config = ParseDiagConfig(
      "# diagnostics\n"
      "emitter = /usr/lib/pw5150/emit.so  \n"
      "\n"
      "[PW5150]\n"
      "KEL 5150 LLD = 7\n"
      "  KEL 5150 LLD.Data=0x4\r\n"
      "; off for now\n"
      "[ PW5150HAL ]\n"
      "HAL Service Module = 1\n"
      "[PW5150]\n"
      "KEL 5150 LLD = 3\n");
  EXPECT_EQ(config.emitter_path, "/usr/lib/pw5150/emit.so");
  ASSERT_EQ(config.products.size(), 2u);
  const ProductConfig& lld = config.products.at("PW5150");
  EXPECT_EQ(lld.features, (std::vector<std::string>{"KEL 5150 LLD", "KEL 5150 LLD.Data"}));
  EXPECT_EQ(lld.levels.at("KEL 5150 LLD"), 3u);  // the later line wins
  EXPECT_EQ(lld.levels.at("KEL 5150 LLD.Data"), 4u);
  EXPECT_EQ(config.products.at("PW5150HAL").levels.at("HAL Service Module"), 1u);
  EXPECT_TRUE(config.problems.empty());
}

TEST(DiagConfigParseTest, BadLinesAreSkippedAndReported) {
  struct Case {
    const char* text;
    const char* problem;
  };
  // "0x" parses as decimal and fails at 'x'. "-1" is refused because the level is unsigned. "[]"
  // makes the settings after it count as top level.
  const Case cases[] = {
      {"[PW5150]\nA = seven\n", "line 2: a level"},
      {"[PW5150]\nA = 0x\n", "line 2: a level"},
      {"[PW5150]\nA = -1\n", "line 2: a level"},
      {"[PW5150]\nno equals sign\n", "line 2: expected"},
      {"[]\n", "line 1: a section"},
      {"level = 3\n", "line 1: unknown setting"},
      {"[PW5150]\n = 3\n", "line 2: the name"},
  };
  for (const Case& c : cases) {
    const DiagConfig config = ParseDiagConfig(c.text);
    ASSERT_EQ(config.problems.size(), 1u) << c.text;
    // rfind at position 0 returns 0 only when the problem begins with the expected text, so the
    // line number and the start of the message are both checked.
    EXPECT_EQ(config.problems[0].rfind(c.problem, 0), 0u) << config.problems[0];
    // A bad line stores no level; "[PW5150]\n = 3" still creates PW5150, but with no levels.
    for (const auto& [name, product] : config.products) EXPECT_TRUE(product.levels.empty()) << c.text;
  }
}

}  // namespace
}  // namespace pw::diagconfig
