// The page loop on a fake engine with the page exports: what reaches the engine at a page start, and the loop's branches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/modal_dialog.h"
#include "isishost/batch_scan.h"
#include "isishost/messages.h"
#include "state/driver_state.h"
#include "support/driver_fixture.h"

namespace pw::isis::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PageLoop : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    SetDialogClock(&clock_);
    UseFakeEngine(FAKE_PLAIN_ENGINE);
    // A flatbed-and-feeder model with duplex that tunes and switches strips.
    fake().ability.DriverFunctionSupport2 = 0x180;
  }
  void TearDown() override {
    SetDialogClock(nullptr);
    DriverTest::TearDown();
  }
  void Start(const std::string& advui = "[English]\nPAPERSIZE=10\n") {
    WriteFile(DriverFolder() / "advui.ini", advui);
    ASSERT_EQ(host().Load(), 0);
    ASSERT_EQ(host().StartDriver(), 0);
    fake().calls[0] = '\0';
  }
  std::string Calls() {
    std::string calls = fake().calls;
    fake().calls[0] = '\0';
    return calls;
  }
  std::vector<std::uint32_t> GammaChannels() {
    std::vector<std::uint32_t> channels(fake().gamma_channels, fake().gamma_channels + std::min(fake().gamma_calls, 8u));
    fake().gamma_calls = 0;
    return channels;
  }
  // Data messages of 32000 bytes until the page is exhausted: the bytes delivered, or the failure.
  std::int32_t Drain() {
    std::vector<std::uint8_t> buffer(32000);
    std::int32_t total = 0;
    while (true) {
      const std::int32_t r = host().Send(kMsgData, 32000, reinterpret_cast<std::intptr_t>(buffer.data()));
      if (r == Error(-4522)) return total;
      if (r <= 0) return r;
      total += r;
    }
  }
  std::int32_t Stack() {
    std::int32_t answer = 0;
    const std::int32_t result = host().Send(kMsgStack, 0, reinterpret_cast<std::intptr_t>(&answer));
    return result != 0 ? result : answer;
  }
  VirtualClock clock_;
};

// The page start's engine calls in order, the record the engine takes, and the one
// channel a grey page's tone table goes to (the model needs a colour filter: green).
TEST_F(PageLoop, AFeederPageStartsAtTheEngineInOrder) {
  Start();
  InchPageTags(3);
  ASSERT_EQ(host().Send(kMsgStartPage), 0);
  EXPECT_EQ(Calls(),
            "StartScanJob;GetADFStatus;GetADFStatus;SwitchStrip;SetScanParameter;TuneScanLength;TuneScanLength;"
            "SetGammaTable;StartScan;");
  EXPECT_THAT(GammaChannels(), ElementsAre(2u));
  const pw5150::ScanParameter& p = fake().parameter;
  EXPECT_EQ(p.ScanMethod, 1);
  EXPECT_EQ(p.ScanMode, 2);
  EXPECT_EQ(p.BitPerPixel, 8);
  EXPECT_EQ(p.XRes, 300);
  EXPECT_EQ(p.YRes, 300);
  EXPECT_EQ(p.PixelNum, 320);
  EXPECT_EQ(p.LineNum, 320);
  EXPECT_EQ(p.Width, 320);
  EXPECT_EQ(p.Length, 320);
  EXPECT_EQ(p.ColorFilter, 2);
  EXPECT_EQ(p.ExtScanParam & 0x9000, 0x9000);
  EXPECT_EQ(p.ExtScanParam & 0x0080, 0);
  EXPECT_EQ(p.byPagesThisJob, 1);
  EXPECT_EQ(p.EnableBatchScan, 0);
  EXPECT_EQ(p.Brightness, 0);
  EXPECT_EQ(p.Contrast, 0);
}

// Colour pages send the three channel tables; duplex is method 4 with two pages a job.
TEST_F(PageLoop, AColourDuplexPageSendsEveryChannel) {
  Start();
  InchPageTags(4, 3);
  ASSERT_EQ(host().Send(kMsgStartPage), 0);
  EXPECT_THAT(GammaChannels(), ElementsAre(1u, 2u, 3u));
  EXPECT_EQ(fake().parameter.ScanMethod, 4);
  EXPECT_EQ(fake().parameter.ScanMode, 4);
  EXPECT_EQ(fake().parameter.BitPerPixel, 24);
  EXPECT_EQ(fake().parameter.byPagesThisJob, 2);
}

// In a batch job on an engine that keeps parameters and tables, later feeder pages only start.
TEST_F(PageLoop, LaterBatchPagesSkipWhatTheEngineKeeps) {
  fake().ability.ScannerCapability |= (1u << 24) | (1u << 25);
  Start();
  ASSERT_EQ(host().Send(kMsgSetNumber, 1293, 1), 0);
  const BatchResult result = ScanTwoPages(3);
  ASSERT_EQ(result.error, 0) << result.failed;
  ASSERT_EQ(result.pages.size(), 2u);
  EXPECT_EQ(result.pages[1].data.size(), 320u * 320u);
  const std::string calls = Calls();
  const std::string second = calls.substr(calls.find("StartScan;") + 10);
  // End of page, stack test, page start, engine page start: each reads the feeder.
  EXPECT_THAT(second, HasSubstr("StopScan;GetADFStatus;GetADFStatus;GetADFStatus;GetADFStatus;StartScan;"));
  EXPECT_EQ(second.find("SetScanParameter"), std::string::npos);
  EXPECT_EQ(second.find("SetGammaTable"), std::string::npos);
  EXPECT_EQ(fake().parameter.EnableBatchScan, 1);
  EXPECT_EQ(fake().parameter.byPagesThisJob, 0);
}

// An empty feeder: scan types 3 and 4 are refused and the job closes; type 0 on a model
// with a flatbed scans the flatbed.
TEST_F(PageLoop, AnEmptyFeederRefusesFeederPagesAndFallsBackToTheFlatbed) {
  Start();
  fake().paper = 0;
  for (std::int32_t type : {3, 4}) {
    SCOPED_TRACE(type);
    InchPageTags(type);
    EXPECT_EQ(host().Send(kMsgStartPage), Error(-4401));
    EXPECT_THAT(Calls(), HasSubstr("EndScanJob;"));
    EXPECT_EQ(State().Settings.PageCounter, 0);
  }
  InchPageTags(0);
  ASSERT_EQ(host().Send(kMsgStartPage), 0);
  EXPECT_EQ(fake().parameter.ScanMethod, 0);
  EXPECT_EQ(State().Settings.ScanSource, 2);
}

// The stack test: with AutoSwitch an empty feeder turns the first stack test of a feeder
// scan to the flatbed; after a flatbed page a flatbed stack test ends the job with -4526.
TEST_F(PageLoop, StackTestsSwitchToTheFlatbedOnceAndEndAfterAFlatbedPage) {
  Start("[English]\nPAPERSIZE=10\nAutoSwitch=1\n");
  fake().paper = 0;
  InchPageTags(3);
  EXPECT_EQ(Stack(), 2);
  EXPECT_EQ(host().tags().Number(1300), 2);
  EXPECT_EQ(State().ForcedFlatbed, 1);
  ASSERT_EQ(host().Send(kMsgStartPage), 0);
  EXPECT_EQ(fake().parameter.ScanMethod, 0);
  EXPECT_EQ(Drain(), 320 * 320);
  ASSERT_EQ(host().Send(kMsgEndPage), 0);
  EXPECT_EQ(State().JobDone, 1u);
  EXPECT_EQ(Stack(), Error(-4526));
}

// A flatbed page with the scanner's tone tables goes through the flatbed table, and says so.
TEST_F(PageLoop, AFlatbedPageTracesTheFlatbedToneTable) {
  const auto trace = EnableTrace(2);
  Start("[English]\nPAPERSIZE=10\nLumGamma=1\n");
  InchPageTags(2);
  ASSERT_EQ(host().Send(kMsgStartPage), 0);
  EXPECT_EQ(Drain(), 320 * 320);
  const std::string text = ReadFile(trace);
  EXPECT_THAT(text, HasSubstr("Apply Lumora flatbed table"));
  EXPECT_EQ(text.find("Apply Lumora front size table"), std::string::npos);
}

// A cancel the host's poll reports: the page's remaining data still arrives, and the stack
// test then reports no further page although the feeder holds paper.
TEST_F(PageLoop, ACancelEndsTheBatchWithPaperLeft) {
  Start();
  InchPageTags(3);
  ASSERT_EQ(host().GiveCancelPoll(), 0);
  ASSERT_EQ(host().Send(kMsgStartPage), 0);
  host().RequestCancel(true);
  EXPECT_EQ(Drain(), 320 * 320);
  host().RequestCancel(false);
  EXPECT_EQ(State().CancelRequested, 1u);
  ASSERT_EQ(host().Send(kMsgEndPage), 0);
  EXPECT_EQ(Stack(), 1);
}

// A read that fails mid-page answers the engine's error and closes the page and the job.
TEST_F(PageLoop, AFailingReadEndsThePageAndTheJob) {
  Start();
  InchPageTags(3);
  fake().reads_before_failure = 0;
  ASSERT_EQ(host().Send(kMsgStartPage), 0);
  Calls();
  EXPECT_EQ(Drain(), Error(-4501));
  EXPECT_EQ(Calls(), "StopScan;EndScanJob;");
  EXPECT_EQ(State().Settings.PageCounter, 0);
  EXPECT_EQ(State().DataError, 1u);
}

// The engine warming up at the page start: one wait dialog, one retry, and the page starts;
// another refusal of the retry fails the page with the engine's error.
TEST_F(PageLoop, AWarmingEngineIsWaitedForOnceAtThePageStart) {
  WriteFile(DriverFolder() / "erstring.ini", "[DS]\nWARMUPTIME=2\n");
  Start();
  struct Case {
    const char* name;
    std::uint32_t parameter_failures, parameter_error, start_failures;
    bool starts;
  };
  const Case cases[] = {
      {"parameters while warming", 1, 2009, 0, true},
      {"first-time preparation", 1, 2031, 0, true},
      {"scan start while warming", 0, 0, 1, true},
      {"warming beyond the retry", 2, 164, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InchPageTags(3);
    fake().set_parameter_failures = c.parameter_failures;
    fake().set_parameter_error = c.parameter_error;
    fake().start_scan_failures = c.start_failures;
    const std::uint64_t before = clock_.Now();
    const std::int32_t result = host().Send(kMsgStartPage);
    EXPECT_EQ(LastDialog().name, "WAITDIALOG");
    EXPECT_EQ(clock_.Now() - before, 6000u);  // one wait: two ticks of the countdown
    if (c.starts) {
      EXPECT_EQ(result, 0);
      host().Send(kMsgScanAheadClear);
    } else {
      EXPECT_EQ(result, Error(-4901));
    }
    EXPECT_EQ(State().Dialogs.FirstTime, 0u);
    fake().calls[0] = '\0';
  }
}

}  // namespace
}  // namespace pw::isis::testing
