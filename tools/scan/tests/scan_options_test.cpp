// The scan client's command line: what each option sets and the clear error for what it does not take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_options.h"

namespace pw::scan {
namespace {

using ::testing::HasSubstr;

// An empty argument list must succeed and leave every default in place: three sheets, colour, 300
// dpi, and no output folder.
TEST(ScanOptions, DefaultsScanThreeSheetsInColourAt300Dpi) {
  std::string error;
  const auto options = ParseScanOptions({}, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->sheets, 3u);
  EXPECT_EQ(options->settings.mode, ColorMode::Color);
  EXPECT_EQ(options->settings.dpi, 300);
  EXPECT_TRUE(options->output.empty());
}

// Each option is given once. "--sheets 0" shows that zero is a valid sheet count and is not
// refused.
TEST(ScanOptions, EachOptionSetsItsValue) {
  std::string error;
  const auto options = ParseScanOptions(
      {"--sheets", "0", "--mode", "gray", "--resolution", "200", "--output", "out/here", "--serial", "X1"}, error);
  ASSERT_TRUE(options.has_value()) << error;
  EXPECT_EQ(options->sheets, 0u);
  EXPECT_EQ(options->settings.mode, ColorMode::Gray);
  EXPECT_EQ(options->settings.dpi, 200);
  EXPECT_EQ(options->output, "out/here");
  EXPECT_EQ(options->serial, "X1");
}

// Describes one refused command line. The name becomes the generated test's name, args is passed
// to ParseScanOptions, and error is text the message must contain.
struct BadLine {
  const char* name;
  std::vector<std::string> args;
  const char* error;
};

class ScanOptionsRefuse : public ::testing::TestWithParam<BadLine> {};

// The parse must return no options and fill error. Only a substring is checked, so the wording
// around the option name can change freely.
TEST_P(ScanOptionsRefuse, WithAMessageNamingTheOption) {
  std::string error;
  EXPECT_FALSE(ParseScanOptions(GetParam().args, error).has_value());
  EXPECT_THAT(error, HasSubstr(GetParam().error));
}

// The two jpeg cases put the options in opposite orders, so the parser must judge mode and
// resolution together once both are read. Sheets of 0 pass but 51 fail, and 200 and 300 dpi pass
// but 250 fails. Each name becomes a test-name suffix, so it must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScanOptionsRefuse,
    ::testing::Values(BadLine{"TooManySheets", {"--sheets", "51"}, "--sheets"},
                      BadLine{"SheetsNotANumber", {"--sheets", "2x"}, "--sheets"},
                      BadLine{"UnknownMode", {"--mode", "sepia"}, "--mode"},
                      BadLine{"UnsupportedResolution", {"--resolution", "250"}, "--resolution"},
                      BadLine{"NegativeResolution", {"--resolution", "-300"}, "--resolution"},
                      BadLine{"JpegAt200", {"--mode", "jpeg", "--resolution", "200"}, "300 or 600 dpi, not 200"},
                      BadLine{"JpegAt200NamedFirst", {"--resolution", "200", "--mode", "jpeg"}, "300 or 600 dpi, not 200"},
                      BadLine{"EmptyOutput", {"--output", ""}, "--output"},
                      BadLine{"OutputWithoutValue", {"--output"}, "--output"},
                      BadLine{"UnknownOption", {"--color"}, "--color"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pw::scan
