// C-locale formatting and parsing, also while the process runs in a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/util/c_locale.h"

namespace pw::support {
namespace {

// Switches the process to German (decimal comma), generating the locale into the
// test's root when the system has none; nullptr when neither works.
const char* UseCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) return name;
  }
  const std::filesystem::path folder = std::filesystem::path(std::getenv("PW5150_ROOT")) / "locale";
  std::filesystem::create_directories(folder);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return nullptr;
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8");
}

TEST(UtilCLocaleTest, NumbersUseAFullStopWhateverTheProcessLocale) {
  if (UseCommaLocale() == nullptr) GTEST_SKIP() << "no comma-decimal locale: neither installed nor generated";
  char native[16];
  std::snprintf(native, sizeof(native), "%.1f", 2.5);
  ASSERT_STREQ(native, "2,5") << "the locale in force does not use a decimal comma";

  char buffer[32];
  EXPECT_EQ(FormatC(buffer, sizeof(buffer), "%.1f", 2.5), 3);
  EXPECT_STREQ(buffer, "2.5");
  EXPECT_EQ(FormatStringC("%.3f|%d", 1234.5, 7), "1234.500|7");
  EXPECT_EQ(FormatWStringC("%.2f in", 8.5), u"8.50 in");

  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {{"2.5", 2.5}, {"  -1.25e2xyz", -125.0}, {"2,5", 2.0}, {"abc", 0.0}, {"", 0.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseDoubleC(c.text), c.value) << c.text;
  EXPECT_DOUBLE_EQ(ParseDoubleC(u"0.75"), 0.75);
  EXPECT_DOUBLE_EQ(ParseDoubleC(std::u16string(1, char16_t(0xD800))), 0.0);

  // The process's own locale is untouched.
  std::snprintf(native, sizeof(native), "%.1f", 2.5);
  EXPECT_STREQ(native, "2,5");
}

TEST(UtilCLocaleTest, FormatCRefusesTextsThatDoNotFit) {
  char buffer[6] = "xxxxx";
  EXPECT_EQ(FormatC(buffer, sizeof(buffer), "%s", "12345"), 5);
  EXPECT_STREQ(buffer, "12345");
  EXPECT_EQ(FormatC(buffer, sizeof(buffer), "%s", "123456"), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(FormatC(buffer, 0, "%d", 1), -1);
}

}  // namespace
}  // namespace pw::support
