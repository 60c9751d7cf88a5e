// WAITDIALOG and MORESETTINGDLG on the headless host with a virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialogs/modal_dialog.h"
#include "dialogs/wait_dialog.h"
#include "isishost/messages.h"
#include "settings/twain_values.h"
#include "state/driver_state.h"
#include "support/driver_fixture.h"

namespace pw::isis::testing {
namespace {

class Dialogs : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    SetDialogClock(&clock_);
    UseFakeEngine(FAKE_PLAIN_ENGINE);
    ASSERT_EQ(host().Load(), 0);
  }
  void TearDown() override {
    SetDialogClock(nullptr);
    DriverTest::TearDown();
  }
  void ErrString(const std::string& ds) {
    WriteFile(State().Settings.ErrStringPath,
              "[LANGUAGE]\nLANGUAGE=Deutsch\n[Deutsch]\nIDS_WAIT=Bitte warten\n[DS]\n" + ds);
  }
  VirtualClock clock_;
};

TEST_F(Dialogs, TheWaitFollowsWarmUpTimeLampAndDelay) {
  struct Case {
    const char* ds;
    std::uint8_t lamp;
    std::uint64_t elapsed;
    std::uint32_t lamp_polls;
  };
  const Case cases[] = {
      {"WARMUPTIME=30\n", 2, 90000, 0},                     // the countdown, whatever the lamp does
      {"WARMUPTIME=0\n", 2, 180000, 59},                    // the lamp never warms: 59 polls
      {"WARMUPTIME=0\n", 0, 3000, 1},                       // the lamp is ready at the first poll
      {"WARMUPTIME=1\nDELAYWARMUP=5\n", 0, 8000, 0},        // five seconds more after closing
      {"WARMUPTIME=1\nDELAYWARMUP=100000\n", 0, 63000, 0},  // the delay is capped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ds);
    ErrString(c.ds);
    fake().lamp = c.lamp;
    fake().light_status_calls = 0;
    EXPECT_EQ(ShowWaitDialog(0), 1);
    EXPECT_EQ(LastDialog().elapsed, c.elapsed);
    EXPECT_EQ(fake().light_status_calls, c.lamp_polls);
  }
  EXPECT_EQ(LastDialog().controls.at(1001).text, "Bitte warten");
  EXPECT_EQ(LastDialog().controls.at(1000).text, "Scanner lamp is warming up");
  EXPECT_FALSE(LastDialog().controls.at(2).visible);
}

TEST_F(Dialogs, FirstTimeWaitEndsAtOnceWithoutThePreparationExportAndOnlyOnce) {
  ErrString("WARMUPTIME=0\n");
  fake().lamp = 2;
  State().Dialogs.FirstTime = 1;
  ShowWaitDialog(0);
  EXPECT_EQ(LastDialog().elapsed, 3000u);
  EXPECT_EQ(LastDialog().caption, "Calibrating the scanner...");
  EXPECT_EQ(LastDialog().controls.at(1000).text, "Setting up for first-time use...");
  // The next wait is a lamp wait again: it polls the warming lamp to its limit.
  ShowWaitDialog(0);
  EXPECT_EQ(LastDialog().caption, "Scanner warm up...");
  EXPECT_EQ(LastDialog().elapsed, 180000u);
}

TEST_F(Dialogs, CancelEndsTheWait) {
  ErrString("WARMUPTIME=30\n");
  ScriptNextDialog({{4000, 2}});
  ShowWaitDialog(0);
  EXPECT_EQ(LastDialog().elapsed, 4000u);
}

TEST_F(Dialogs, MoreSettingsTellsTheHostItsTagsAndAlwaysGamma180) {
  ASSERT_EQ(host().StartDriver(), 0);
  host().Send(kMsgSetNumber, 32759, 220);
  ScriptNextDialog({{10, 2016}, {20, 2013}, {30, 1}});
  EXPECT_EQ(host().Send(kMsgSetMore, 0), 0);
  const DialogRecord& dialog = LastDialog();
  EXPECT_EQ(dialog.name, "MORESETTINGDLG");
  EXPECT_FALSE(dialog.controls.at(2017).enabled);  // no ultrasonic sensor
  EXPECT_FALSE(dialog.controls.at(2012).enabled);  // the model needs a colour filter
  EXPECT_TRUE(dialog.controls.at(2013).checked);
  EXPECT_EQ(host().tags().Number(1507), 1);
  EXPECT_EQ(host().tags().Number(1410), 1);
  EXPECT_EQ(host().tags().Number(32759), 180);

  ScriptNextDialog({{10, 2016}, {20, 2}});  // Cancel changes nothing
  EXPECT_EQ(host().Send(kMsgSetMore, 0), 0);
  EXPECT_EQ(host().tags().Number(1507), 1);
}

// Without a user to show it to, the dialog applies nothing and the host is told so,
// with a text it reads from the driver's string table as for the driver's other codes.
TEST_F(Dialogs, MoreSettingsWithoutAUserAnswersAFailure) {
  ASSERT_EQ(host().StartDriver(), 0);
  host().Send(kMsgSetNumber, 32759, 220);
  const std::int32_t answer = host().Send(kMsgSetMore, 0);
  EXPECT_EQ(answer, Error(-4903));
  const auto text = [this](std::int32_t answer) {
    return host().DriverString(static_cast<std::uint32_t>(-(answer >> 16)));
  };
  EXPECT_EQ(text(answer), "Parameter Setting dialog cannot be shown");
  EXPECT_EQ(text(Error(-4901)), "Scanner not warm up yet");
  EXPECT_EQ(host().tags().Number(1507), 0);
  EXPECT_EQ(host().tags().Number(32759), 220);
}

}  // namespace
}  // namespace pw::isis::testing
