// Which set-up gamma tables a scan sends: sources, channel codes, inversion and width over models and modes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "calibration/setup_gamma_plan.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine {
namespace {

using testing::TestModel;

// Short alias for kIdentityGammaSource, so the expected table lists in the rows below fit on one
// line.
constexpr std::uint8_t I = kIdentityGammaSource;

// One row: the capabilities build the TestModel, and the mode and filter go into an otherwise
// zeroed ScanParameter. tables lists the expected sends in order as {source, channel code} pairs.
struct Case {
  const char* name;
  std::initializer_list<std::uint32_t> capabilities;
  std::uint8_t mode;
  std::uint8_t filter;
  std::vector<GammaTableSend> tables;
  bool invert;
};

// In these rows a grey scan through filter f sends only stored table f on channel f − 1, unless
// capability 28 repeats it on all three channels. Colour, mode 11 and unfiltered grey send tables
// 1 to 3 on channels 0 to 2.
TEST(SetupGammaPlan, TablesByModelModeAndFilter) {
  const Case cases[] = {
      {"YCC on a model with its own tables", {6, 0}, 6, 0, {{I, 0}, {I, 1}, {I, 2}}, false},
      {"YCC elsewhere is a colour mode", {0}, 6, 2, {{1, 0}, {2, 1}, {3, 2}}, false},
      {"identity model, grey without filter", {44, 0}, 2, 0, {{I, 0}, {I, 1}, {I, 2}}, false},
      {"identity model, grey through green", {44, 0}, 2, 2, {{I, 1}}, false},
      {"identity model, colour", {44, 0}, 3, 1, {{I, 0}, {I, 1}, {I, 2}}, false},
      {"colour", {0}, 4, 2, {{1, 0}, {2, 1}, {3, 2}}, false},
      {"JPEG grey counts as colour", {0}, 11, 3, {{1, 0}, {2, 1}, {3, 2}}, false},
      {"grey without filter", {0}, 2, 0, {{1, 0}, {2, 1}, {3, 2}}, false},
      {"grey through blue", {0}, 2, 3, {{3, 2}}, false},
      {"grey through red on three channels", {28, 0}, 2, 1, {{1, 0}, {1, 1}, {1, 2}}, false},
      {"mode 5 is not colour", {0}, 5, 2, {{2, 1}}, false},
      {"line art is inverted", {0}, 0, 2, {{2, 1}}, true},
      {"halftone is inverted", {0}, 1, 0, {{1, 0}, {2, 1}, {3, 2}}, true},
      {"unless the model inverts itself", {34, 0}, 1, 0, {{1, 0}, {2, 1}, {3, 2}}, false},
  };
  for (const Case& c : cases) {
    TestModel model(c.capabilities);
    ScanParameter p{};
    p.ScanMode = c.mode;
    p.ColorFilter = c.filter;
    // 0x80 is the table format byte; the width test below shows it gives 256-byte tables.
    const auto plan = PlanSetupGammaTables(model, p, 0x80);
    ASSERT_TRUE(plan) << c.name;
    EXPECT_EQ(plan->tables, c.tables) << c.name;
    EXPECT_EQ(plan->invert, c.invert) << c.name;
  }
}

// Filter 4 is past the three stored tables, so plans that would send a stored table refuse it.
TEST(SetupGammaPlan, FilterWithoutStoredTableIsRefused) {
  ScanParameter p{};
  p.ScanMode = 2;
  p.ColorFilter = 4;
  EXPECT_FALSE(PlanSetupGammaTables(TestModel({0}), p, 0x80));
  EXPECT_FALSE(PlanSetupGammaTables(TestModel({28, 0}), p, 0x80));
  // The identity model sends no stored table: the channel code is the device's to judge.
  const auto identity = PlanSetupGammaTables(TestModel({44, 0}), p, 0x80);
  ASSERT_TRUE(identity);
  // Filter 4 becomes channel code 3, one less than the filter, as in the rows above.
  EXPECT_EQ(identity->tables, (std::vector<GammaTableSend>{{I, 3}}));
}

TEST(SetupGammaPlan, WidthFollowsInquiryByte91) {
  struct Width {
    std::uint8_t format;
    std::uint32_t bytes;
    bool high_byte_zero;
  };
  // 0x80 and 0x81 give 256 bytes, while 8, 0x10 and 0 give 512. Of those, only 8 leaves each
  // entry's high byte zero.
  const Width widths[] = {{0x80, 256, false}, {0x81, 256, false}, {8, 512, true}, {0x10, 512, false}, {0, 512, false}};
  for (const Width& w : widths) {
    const auto plan = PlanSetupGammaTables(TestModel({0}), ScanParameter{}, w.format);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->bytes, w.bytes) << int(w.format);
    EXPECT_EQ(plan->high_byte_zero, w.high_byte_zero) << int(w.format);
  }
}

}  // namespace
}  // namespace pw::engine
