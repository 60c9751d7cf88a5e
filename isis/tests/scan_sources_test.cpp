// A model's page sources by its ScanMethod bits: the scan types and sizes the driver registers, and where an empty feeder's page goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "isishost/messages.h"
#include "state/driver_state.h"
#include "state/paper_table.h"
#include "support/driver_fixture.h"

namespace pw::isis::testing {
namespace {

using ::testing::ElementsAreArray;

// Flatbed and feeder of different sizes, so that row 11 shows which one it took.
constexpr std::uint32_t kFlatbedWidth = 2550, kFlatbedLength = 3508;
constexpr std::uint32_t kFeederWidth = 2400, kFeederLength = 4200;

struct SourcesRow {
  std::uint32_t scan_method;
  std::int64_t tag_1283;               // the model's sources, as the host sees them (no ADF alignment)
  std::vector<std::string> scan_types;  // tag 1300's list (no transparency unit)
  bool flatbed_length;                  // tag 1291 registered
  std::uint32_t max_width, max_length;  // row 11, "Scanner Maximum"
  bool empty_feeder_scans_flatbed;      // a scan type 0 page start with the feeder empty
  std::optional<bool> stack_switches;   // a scan type 3 stack test with AutoSwitch and the feeder empty;
                                        // none where the model offers no scan type 3
};

void PrintTo(const SourcesRow& row, std::ostream* out) { *out << "ScanMethod 0x" << std::hex << row.scan_method; }

// The feeder-only models (0x10, 0x40) refuse an empty feeder's page and never switch;
// the flatbed-only one (0x80) offers no feeder scan type at all; models with both
// (0xA0, 0xE0, and this scanner's 0xC4 with duplex) take an empty feeder's page and
// the first stack test's switch to the flatbed.
const SourcesRow kRows[] = {
    {0x10, 0xD0001, {"0", "3"}, false, kFeederWidth, kFeederLength, false, false},
    {0x40, 0xD0001, {"0", "3"}, false, kFeederWidth, kFeederLength, false, false},
    {0x80, 2, {"0", "2"}, true, kFlatbedWidth, kFlatbedLength, true, std::nullopt},
    {0xA0, 0xD0007, {"0", "2", "3"}, true, kFlatbedWidth, kFeederLength, true, true},
    {0xE0, 0xD0007, {"0", "2", "3"}, true, kFlatbedWidth, kFeederLength, true, true},
    {0xC4, 0xD0007, {"0", "2", "3", "4"}, true, kFlatbedWidth, kFeederLength, true, true},
};

class ScanSourcesByModel : public DriverTest, public ::testing::WithParamInterface<SourcesRow> {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseFakeEngine(FAKE_PLAIN_ENGINE);
    pw5150::ScannerAbilityEx& a = fake().ability;
    a.ScanMethod = GetParam().scan_method;
    a.FlatbedMaxWidth = kFlatbedWidth;
    a.FlatbedMaxLength = kFlatbedLength;
    a.ADFMaxWidth = kFeederWidth;
    a.ADFMaxLength = kFeederLength;
    fake().paper = 0;  // the feeder is empty throughout
    WriteFile(DriverFolder() / "advui.ini", "[English]\nPAPERSIZE=10\nAutoSwitch=1\n");
    ASSERT_EQ(host().Load(), 0);
    ASSERT_EQ(host().StartDriver(), 0);
  }
};

TEST_P(ScanSourcesByModel, RegistersItsSourcesAndStartsAnEmptyFeedersPage) {
  const SourcesRow& row = GetParam();
  EXPECT_EQ(host().tags().Number(1283), row.tag_1283);
  EXPECT_THAT(host().tags().ListOf(1300), ElementsAreArray(row.scan_types));
  if (row.flatbed_length) {
    EXPECT_EQ(host().tags().Number(1291), kFlatbedLength);
  } else {
    EXPECT_EQ(host().tags().Find(1291), nullptr);
  }
  const PaperRow& maximum = State().Papers[kMaximumPaperRow];
  EXPECT_EQ(maximum.Width, row.max_width);
  EXPECT_EQ(maximum.Length, row.max_length);

  InchPageTags(0);
  if (row.empty_feeder_scans_flatbed) {
    ASSERT_EQ(host().Send(kMsgStartPage), 0);
    EXPECT_EQ(State().Settings.ScanSource, 2);
    EXPECT_EQ(fake().parameter.ScanMethod, 0);
  } else {
    EXPECT_EQ(host().Send(kMsgStartPage), Error(-4401));
  }
}

using StackTestByModel = ScanSourcesByModel;

TEST_P(StackTestByModel, OnlyAModelWithBothSwitchesAnEmptyFeederToTheFlatbed) {
  const SourcesRow& row = GetParam();
  InchPageTags(3);
  std::int32_t answer = 0;
  ASSERT_EQ(host().Send(kMsgStack, 0, reinterpret_cast<std::intptr_t>(&answer)), 0);
  EXPECT_EQ(answer, *row.stack_switches ? 2 : 1);
  EXPECT_EQ(host().tags().Number(1300), *row.stack_switches ? 2 : 3);
}

std::string RowName(const ::testing::TestParamInfo<SourcesRow>& info) {
  char name[16];
  std::snprintf(name, sizeof name, "Method%02X", info.param.scan_method);
  return name;
}

std::vector<SourcesRow> RowsWithAFeederScanType() {
  std::vector<SourcesRow> rows;
  for (const SourcesRow& row : kRows) {
    if (row.stack_switches) rows.push_back(row);
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, ScanSourcesByModel, ::testing::ValuesIn(kRows), RowName);
INSTANTIATE_TEST_SUITE_P(Rows, StackTestByModel, ::testing::ValuesIn(RowsWithAFeederScanType()), RowName);

}  // namespace
}  // namespace pw::isis::testing
