// The binding's button poll against the fake engine: the record's decoding, initialisation once, lost devices and the sequence hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "binding_fixture.h"
#include "lld/lld_errors.h"

namespace pw::lld::testing {
namespace {

struct Poll {
  bool ok;
  std::int32_t button;
  std::int32_t long_press;
  std::int32_t event;
};

class ButtonPollTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    const std::u16string path = UsbPath(u"BTN0001");
    Install(path);
    Bind();
    ASSERT_TRUE(Load(path));
  }

  void Record(std::vector<std::uint8_t> report) {
    report.resize(16);
    script().Push("ReadPushButton", fake::Step{1, std::nullopt, std::nullopt, report});
  }

  Poll PollOnce(std::int32_t seq = -1) {
    Poll p{false, 7, -1, -1};
    p.ok = binding_->PollButtons(&p.button, &p.long_press, &p.event, seq);
    return p;
  }
};

TEST_F(ButtonPollTest, RecordsDecode) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> report;
    std::int32_t button;
    std::int32_t long_press;
    std::int32_t event;
    int acknowledged;
  } cases[] = {
      {"third code", {0x82, 0, 3, 0, 0, 0, 9}, 3, 0, 9, 1},
      {"long press", {0xC1, 2, 0, 0, 0, 0, 4}, 2, 1, 4, 1},
      {"no codes", {0x80, 5, 0, 0, 0, 0, 1}, 0, 0, 1, 1},
      {"only five codes looked at", {0x87, 0, 0, 0, 0, 0, 2, 3}, 0, 0, 2, 1},
      {"no event", {0x02, 2, 3, 0, 0, 0, 6}, -1, -1, 6, 0},
  };
  for (const Case& c : cases) {
    const int before = script().Count("ResetPushButton");
    Record(c.report);
    const Poll p = PollOnce();
    EXPECT_TRUE(p.ok) << c.what;
    EXPECT_EQ(p.button, c.button) << c.what;
    EXPECT_EQ(p.long_press, c.long_press) << c.what;
    EXPECT_EQ(p.event, c.event) << c.what;
    EXPECT_EQ(script().Count("ResetPushButton") - before, c.acknowledged + (before == 0 ? 1 : 0)) << c.what;
  }
  // The buttons are set up by the first poll only.
  EXPECT_EQ(script().Count("InitialButton"), 1);
}

TEST_F(ButtonPollTest, LostDeviceReadsAsNotConnected) {
  script().Push("ReadPushButton", fake::Step{0, std::nullopt, 2023, {}});
  EXPECT_FALSE(PollOnce().ok);
  EXPECT_EQ(binding_->LastEngineError(), 2019);
  EXPECT_EQ(binding_->LastError(), LLD_E_CANNOT_CONNECT);
}

TEST_F(ButtonPollTest, FailedSetUpIsRetriedNextPoll) {
  script().Push("InitialButton", fake::Step{0, std::nullopt, 2005, {}});
  EXPECT_FALSE(PollOnce().ok);
  EXPECT_EQ(binding_->LastError(), 15u);
  EXPECT_TRUE(PollOnce().ok);
  EXPECT_EQ(script().Count("InitialButton"), 2);
}

// Setting the buttons up needs the device's I/O lock, which a job holds from
// the window the engine took to the job's end, and a calibration pass for the
// whole pass: a poll meanwhile reads the report alone, at once, and the first
// poll after sets the buttons up.
TEST_F(ButtonPollTest, SetUpWaitsForTheJobThatHoldsTheDevice) {
  WindowDescription window{};
  window.ScanParameter.ScanMethod = 1;
  ASSERT_TRUE(binding_->SetWindow(window));
  const Poll during = PollOnce();
  EXPECT_TRUE(during.ok);
  EXPECT_EQ(during.button, -1);
  EXPECT_EQ(script().Count("InitialButton"), 0);
  binding_->EndJob();
  EXPECT_TRUE(PollOnce().ok);
  EXPECT_EQ(script().Count("InitialButton"), 1);
}

TEST_F(ButtonPollTest, SetUpWaitsForTheCalibrationPassThatHoldsTheDevice) {
  HeldExport pass("DoCalibrationData");
  std::thread calibration([&] { EXPECT_TRUE(binding_->DoCalibrationStep()); });
  pass.WaitInside();
  const Poll during = PollOnce();
  EXPECT_TRUE(during.ok);
  EXPECT_EQ(during.button, -1);
  EXPECT_EQ(script().Count("InitialButton"), 0);
  pass.Release();
  calibration.join();
  EXPECT_TRUE(PollOnce().ok);
  EXPECT_EQ(script().Count("InitialButton"), 1);
}

TEST_F(ButtonPollTest, SequenceHoldKeepsAnEarlyEvent) {
  binding_->SetButtonMode(1);
  Record({0x81, 2, 0, 0, 0, 0, 5});
  Poll p = PollOnce(1);  // expects event 2, gets 5: held
  EXPECT_EQ(p.button, -1);
  Record({0x00, 0, 0, 0, 0, 0, 5});
  p = PollOnce(3);  // still not the held one's turn
  EXPECT_EQ(p.button, -1);
  Record({0x00, 0, 0, 0, 0, 0, 5});
  p = PollOnce(4);
  EXPECT_EQ(p.button, 2);
  EXPECT_EQ(p.event, 5);
  // In sequence, a press goes out at once.
  Record({0x81, 3, 0, 0, 0, 0, 6});
  EXPECT_EQ(PollOnce(5).button, 3);
  // Mode 0 lets every press out as read.
  binding_->SetButtonMode(0);
  Record({0x81, 2, 0, 0, 0, 0, 9});
  EXPECT_EQ(PollOnce(1).button, 2);
}

}  // namespace
}  // namespace pw::lld::testing
