// Load, start and end of the driver on fake engine libraries: warm-up, model check, feeder values, first-scan date, simulation and the binding count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dialogs/modal_dialog.h"
#include "engine/engine_calls.h"
#include "host/own_strings.h"
#include "isishost/messages.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "state/driver_state.h"
#include "state/status_codes.h"
#include "support/driver_fixture.h"

namespace pw::isis::testing {
namespace {

using ::testing::ElementsAre;

// advui.ini naming the first `rows` built-in sizes.
void WriteAdvUi(const std::string& papersize = "10") {
  // The count goes in as text, so "0", "-5" or "99" reach the driver unchanged; e.g. the default
  // gives "PAPERSIZE=10" followed by one named line per table row.
  std::string text = "[English]\nPAPERSIZE=" + papersize + "\n";
  const PaperTable table = BuiltInPaperTable();
  // All kPaperRows names are written whatever count is given, so only the count differs between
  // the clamping cases.
  for (std::size_t i = 0; i < kPaperRows; ++i) text += "PAPERSIZE" + std::to_string(i) + "=" + table[i].Name + "\n";
  WriteFile(DriverFolder() / "advui.ini", text);
}

// Each test starts with an advui.ini in the driver folder and a virtual clock for dialogs, so wait
// dialogs measure virtual milliseconds instead of real time.
class DriverStart : public DriverTest {
 protected:
  void SetUp() override {
    // The base fixture's SetUp runs first, before the INI is written and the clock is installed.
    DriverTest::SetUp();
    WriteAdvUi();
    SetDialogClock(&clock_);
  }
  void TearDown() override {
    // The clock is removed before the base TearDown so no dialog is left pointing at clock_, which
    // dies with the fixture.
    SetDialogClock(nullptr);
    DriverTest::TearDown();
  }
  VirtualClock clock_;
};

TEST_F(DriverStart, LoadsStartsAndEndsOnTheEngine) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_PLAIN_ENGINE);
  // Month 0 is not a valid month, so start writes a fresh first-scan date.
  engine.nvm.FirstScanMonth = 0;
  // GetLightStatus will report the lamp off, so start must switch it on; the next test reports it
  // on and sees no LampOn call.
  engine.lamp = 0;
  engine.adf_alignment = 1;
  // GeneralOperation answers tag 11 with this hard length and tag 21 with the alignment byte
  // above.
  engine.hard_length = 20000;
  ASSERT_EQ(host().Load(), 0);
  EXPECT_EQ(State().ScannerFound, 1u);
  EXPECT_EQ(State().Engine.EngineLoads, 1);
  // The device list names no device at load even though the scanner was found.
  EXPECT_THAT(host().tags().ListOf(1537), ElementsAre("No Device Found"));
  EXPECT_THAT(host().tags().ListOf(1536), ElementsAre("Default device:", "Default Paper Size:"));
  EXPECT_EQ(host().tags().ListOf(1538).size(), 9u);  // A3 is longer than the model's maxima
  EXPECT_EQ(host().tags().Text(1538), "Scanner Maximum");

  ASSERT_EQ(host().StartDriver(), 0);
  EXPECT_EQ(engine.lamp_on_calls, 1u);
  // The fake starts at -1, so 0 shows that start set the power-save time to zero minutes.
  EXPECT_EQ(engine.power_save_minutes, 0);
  EXPECT_EQ(State().AdfAlignment, 1);
  // 20000 is above the bound and is cut to 16200; a shorter hard length such as 3000 in the next
  // test leaves the feeder value alone.
  EXPECT_EQ(State().Ability.ADFMaxLength, 16200);  // clipped hard maximum
  EXPECT_EQ(engine.set_nvram_calls, 1u);
  // With tag 7 and a 6-byte value, the fake copies the date into the record starting at
  // FirstScanMonth.
  EXPECT_EQ(engine.set_nvram_tag, 7u);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r gives a zero-based month and years since 1900, hence the +1 and +1900.
  gmtime_r(&now, &utc);
  EXPECT_EQ(engine.nvm.FirstScanMonth, utc.tm_mon + 1);
  EXPECT_EQ(engine.nvm.FirstScanYear, utc.tm_year + 1900);
  // The next test's engine answers give 0xD0007, which differs from this value only in bit
  // 0x80000.
  EXPECT_EQ(host().tags().Number(1283), 0x50007);
  EXPECT_THAT(host().tags().ListOf(1300), ElementsAre("0", "2", "3", "4"));
  EXPECT_EQ(host().tags().Number(5928), 1);
  // Start allocates every gamma buffer; EndDriver frees them, as the check on the first buffer
  // shows.
  for (const auto& buffer : State().Settings.GammaBuffers) EXPECT_NE(buffer, nullptr);

  EXPECT_EQ(host().EndDriver(), 0);
  EXPECT_EQ(State().Engine.EngineLoads, 0);
  EXPECT_EQ(engine.terminate_calls, 1u);
  EXPECT_EQ(State().Settings.GammaBuffers[0], nullptr);
}

TEST_F(DriverStart, FeederValuesStayWhenTheHardLengthIsShorterAndNvramFallsBackToTheWholeRecord) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_PLAIN_ENGINE);
  engine.hard_length = 3000;
  // 13 is not a valid month either, so the date is written again.
  engine.nvm.FirstScanMonth = 13;
  // Because SetNVRAMValue fails, the fake copies nothing, and the driver writes the whole NVM
  // record instead.
  engine.set_nvram_result = 0;
  engine.lamp = 1;
  ASSERT_EQ(host().Load(), 0);
  ASSERT_EQ(host().StartDriver(), 0);
  EXPECT_EQ(State().Ability.ADFMaxLength, 4200);
  EXPECT_EQ(engine.lamp_on_calls, 0u);
  EXPECT_EQ(engine.write_nvm_calls, 1u);
  EXPECT_EQ(host().tags().Number(1283), 0xD0007);
}

TEST_F(DriverStart, AWarmUpThatSucceedsGoesOnAndOneThatDoesNotAnswersNotReady) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_PLAIN_ENGINE);
  // The warm-up settings are read at Load from erstring.ini in the driver folder.
  WriteFile(DriverFolder() / "erstring.ini", "[DS]\nWARMUPTIMES=3\nWARMUPTIME=5\n");
  ASSERT_EQ(host().Load(), 0);
  // Load's own InitializeScanner has already succeeded; with the load ended, the next start binds
  // the engine itself and meets the failures set below.
  ASSERT_EQ(host().EndDriver(), 0);
  engine.scanner_failures = 2;
  // Two failures and then a success stay within the warm-up, so start goes on.
  EXPECT_EQ(host().StartDriver(), 0);
  EXPECT_EQ(State().ScannerFound, 1u);
  EXPECT_EQ(LastDialog().name, "WAITDIALOG");
  EXPECT_EQ(LastDialog().elapsed, 15000u);  // five ticks of 3 s on the virtual clock

  ASSERT_EQ(host().EndDriver(), 0);
  // Ten failures outlast the warm-up.
  engine.scanner_failures = 10;
  EXPECT_EQ(host().StartDriver(), Error(kIsisNotReady));
  EXPECT_EQ(State().ScannerFound, 0u);
  // The engine stays bound; the next start maps the engine's error.
  EXPECT_EQ(host().StartDriver(), Error(-4901));
}

TEST_F(DriverStart, AModelOfAnotherNameIsRefused) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_PLAIN_ENGINE);
  ASSERT_EQ(host().Load(), 0);
  // Other makers' engine models (the page set-up has rules for two of them) are not this driver's.
  for (const char* model : {"XX5150", "CV845C  ", "CV245CS", "P"}) {
    // The field is zeroed first so that a shorter name does not keep the tail of the one before.
    std::memset(engine.ability.Model, 0, sizeof engine.ability.Model);
    std::memcpy(engine.ability.Model, model, std::strlen(model));
    // The model text is streamed so that a failure shows which name was let through.
    EXPECT_EQ(host().StartDriver(), Error(kIsisNotReady)) << model;
  }
  std::memcpy(engine.ability.Model, "pagewell 5150 Plus", 18);  // prefix, letter case ignored
  EXPECT_EQ(host().StartDriver(), 0);
}

TEST_F(DriverStart, SimulationStartsOnlyOnTheTestSwitch) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_PLAIN_ENGINE);
  // With this many failures the engine never warms up, so only simulation can make a start
  // succeed.
  engine.scanner_failures = 1000;
  {
    // The inner scope ends this key object before Load runs.
    registry::Key user;
    ASSERT_EQ(user.Create(registry::HKEY_CURRENT_USER, u"Software\\TavroData\\ISIS"), win::ERROR_SUCCESS);
    user.SetString(u"Simulate", u"QUILLON Pagewell 5150");
  }
  ASSERT_EQ(host().Load(), 0);
  EXPECT_EQ(State().Simulate, 0u);  // a stored name alone starts nothing
  EXPECT_THAT(host().tags().ListOf(1537), ElementsAre("No Device Found"));
  // Load's warm-up has already failed, so start answers with the mapped engine error, the same one
  // a second start gives in the warm-up test.
  EXPECT_EQ(host().StartDriver(), Error(-4901));

  ASSERT_EQ(host().EndDriver(), 0);
  // The switch is set only around Load and then unset, so it stays out of other tests; ResetState
  // clears Simulate first.
  setenv("PW5150_ISIS_SIMULATE", "1", 1);
  ResetState();
  ASSERT_EQ(host().Load(), 0);
  unsetenv("PW5150_ISIS_SIMULATE");
  EXPECT_EQ(State().Simulate, 1u);
  // The simulated device is listed by the name stored under Simulate.
  EXPECT_THAT(host().tags().ListOf(1537), ElementsAre("QUILLON Pagewell 5150 on None"));
  EXPECT_EQ(host().StartDriver(), 0);
  std::uint8_t paper = 0;
  EXPECT_EQ(eng::GetADFStatus(&paper), 1);
  EXPECT_EQ(paper, 1);  // paper, without asking the engine
  std::string stored;
  registry::Key user;
  ASSERT_EQ(user.Open(registry::HKEY_CURRENT_USER, u"Software\\TavroData\\ISIS"), win::ERROR_SUCCESS);
  // The stored name is unchanged after a simulated load and start.
  user.GetString(u"Simulate", stored);
  EXPECT_EQ(stored, "QUILLON Pagewell 5150");
}

TEST_F(DriverStart, EveryLoadNeedsItsEndBeforeTheEngineIsUnloaded) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_PLAIN_ENGINE);
  ASSERT_EQ(host().Load(), 0);
  ASSERT_EQ(host().Load(), 0);
  EXPECT_EQ(State().Engine.EngineLoads, 2);
  host().EndDriver();
  // The first end only lowers the count from 2 to 1; the engine is terminated only when the count
  // reaches 0.
  EXPECT_EQ(engine.terminate_calls, 0u);
  host().EndDriver();
  EXPECT_EQ(engine.terminate_calls, 1u);
  // A third end with the count already at 0 is tolerated.
  host().EndDriver();
  EXPECT_EQ(State().Engine.EngineLoads, 0);  // never below 0
}

TEST_F(DriverStart, AStopScanOwedOnAnOddPageIsSentBeforeTheEngineGoes) {
  FakeEngineControl& engine = UseFakeEngine(FAKE_PLAIN_ENGINE);
  ASSERT_EQ(host().Load(), 0);
  ASSERT_EQ(host().StartDriver(), 0);
  State().Engine.StopScanPending = 1;
  State().Settings.PageCounter = 2;
  // Page 2 is even, so the pending stop is not sent.
  host().Send(kMsgOwnerWindow, 0);  // an even page owes nothing
  EXPECT_EQ(engine.stop_scan_calls, 0u);
  State().Settings.PageCounter = 3;
  // On odd page 3 the owed StopScan is sent, the window handle is stored and the page counter goes
  // back to 0.
  host().Send(kMsgOwnerWindow, 0x1234);
  EXPECT_EQ(engine.stop_scan_calls, 1u);
  EXPECT_EQ(State().OwnerWindow, 0x1234u);
  EXPECT_EQ(State().Settings.PageCounter, 0);
  State().Engine.StopScanPending = 1;
  State().Settings.PageCounter = 1;
  // EndDriver also sends a stop owed on an odd page before the engine is released.
  host().EndDriver();
  EXPECT_EQ(engine.stop_scan_calls, 2u);
}

TEST_F(DriverStart, AnEngineThatDoesNotLoadIsNeverReportedBound) {
  // No fake engine is chosen, so no library loads, yet Load still returns 0.
  ASSERT_EQ(host().Load(), 0);
  EXPECT_EQ(State().ScannerFound, 0u);
  EXPECT_FALSE(State().Engine.EngineModule);
  // The load left EngineLoads at 1 with no library: start maps the (absent) engine's error.
  EXPECT_EQ(host().StartDriver(), Error(-4405));
  host().EndDriver();
  // With the count back at 0, start tries to bind the engine itself and reports that it cannot be
  // loaded.
  EXPECT_EQ(host().StartDriver(), Error(kIsisEngineNotLoadable));
}

TEST_F(DriverStart, PaperCountsOutsideTheTableAreClamped) {
  UseFakeEngine(FAKE_PLAIN_ENGINE);
  for (const char* count : {"0", "21", "99", "-5"}) {
    SCOPED_TRACE(count);
    // State is reset and the INI rewritten before each load so that no count carries over from the
    // previous case.
    ResetState();
    WriteAdvUi(count);
    ASSERT_EQ(host().Load(), 0);
    EXPECT_LE(State().PaperCount, kPaperRows);
    EXPECT_GE(State().PaperIndex, 0);
    EXPECT_LT(State().PaperIndex, static_cast<std::int32_t>(kPaperRows));
    // Each load is ended so that the next case starts with no binding.
    host().EndDriver();
  }
}

// The INI folder comes from the driver's own string table, not from a host that
// holds another engine path under the same number.
TEST_F(DriverStart, TheIniFolderIsTheDriversOwn) {
  UseFakeEngine(FAKE_PLAIN_ENGINE);
  UseHostStrings([](std::uint32_t number) {
    // The host gives another path for string 4750 and the driver's own table for every other
    // number.
    return number == 4750 ? std::string("\\ELSEWHERE\\PW5150.dll") : OwnString(number);
  });
  ASSERT_EQ(host().Load(), 0);
  // The INI path still resolves to the driver's own folder, so string 4750 did not come from the
  // host.
  EXPECT_EQ(std::filesystem::path(State().Settings.AdvUiPath), DriverFolder() / "advui.ini");
}

}  // namespace
}  // namespace pw::isis::testing
