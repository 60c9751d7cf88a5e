// The engine binding against the fake engine: loading, the serial retry ladder, counts, reloads and the refusal of a second device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "binding_fixture.h"
#include "lld/engine_device_name.h"
#include "lld/lld_errors.h"

namespace pw::lld::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The fixed prefix of every name the engine's SelectDevice is expected to receive; Name appends a
// serial, so Name("SN7000") is this prefix followed by SN7000.
constexpr const char* kName = "usb:0xf0e5:0x5150:";

std::string Name(const std::string& serial) { return kName + serial; }

// Binding with a required export missing makes Load fail after the library was loaded once and
// unloaded once. No engine function was called, so the exports are checked before any call, and no
// user is counted.
TEST_F(BindingTest, MissingRequiredExportLeavesNothingLoaded) {
  const std::u16string path = UsbPath(u"RQ0001");
  Install(path);
  Bind("no_read_nvm");
  EXPECT_FALSE(Load(path));
  EXPECT_FALSE(binding_->IsLoaded());
  EXPECT_EQ(binding_->Users(), 0);
  EXPECT_EQ(script().Loads(), 1);
  EXPECT_EQ(script().Unloads(), 1);
  EXPECT_THAT(script().Calls(), IsEmpty());
}

// With only the required exports bound, the optional calls fail without reaching the engine.
// LampControl, DoCalibrationStep and ReadBackground report LLD_E_NOT_IMPLEMENTED through
// LastError, while ReadProfileList returns that code directly.
TEST_F(BindingTest, MissingOptionalExportsAreNeverCalled) {
  const std::u16string path = UsbPath(u"OPT0001");
  Install(path);
  Bind("required_only");
  ASSERT_TRUE(Load(path));

  EXPECT_FALSE(binding_->LampControl(true));
  EXPECT_EQ(binding_->LastError(), LLD_E_NOT_IMPLEMENTED);
  EXPECT_FALSE(binding_->DoCalibrationStep());
  EXPECT_EQ(binding_->LastError(), LLD_E_NOT_IMPLEMENTED);
  std::uint8_t buffer[4] = {};
  EXPECT_FALSE(binding_->ReadBackground(buffer, sizeof buffer));
  EXPECT_EQ(binding_->LastError(), LLD_E_NOT_IMPLEMENTED);
  std::u16string profiles;
  EXPECT_EQ(binding_->ReadProfileList(&profiles), LLD_E_NOT_IMPLEMENTED);
  // The rows with a stated fallback succeed without the export.
  EXPECT_TRUE(binding_->SendPowerOffTime(30));
  // status starts at 0, so the 1 checked below can only have been written by MediaCheck.
  std::uint8_t status = 0;
  {
    // MediaCheck is called with EngineLock already held by its caller; the brace scope releases
    // the lock before ReleaseUnit and the later calls run.
    std::lock_guard lock(binding_->EngineLock());
    EXPECT_TRUE(binding_->MediaCheck(&status));
  }
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(binding_->ReleaseUnit());
  EXPECT_TRUE(binding_->SendPowerSavingTime(15));
  EXPECT_THAT(script().CallsOf("SetPowerSaveTime"), ElementsAre("15"));
  // The whole call log: the three load steps, then only StopScan and SetPowerSaveTime for all the
  // operations above.
  EXPECT_THAT(script().Calls(), ElementsAre("SelectDevice:" + Name("OPT0001"), "InitializeDriver",
                                            "InitializeScanner", "StopScan", "SetPowerSaveTime:15"));
}

// One rung sequence of the serial ladder, with the results the fake returns and what the load
// should have done.
struct LadderCase {
  const char* what;
  const char16_t* path_serial;
  const char* registry_serial;
  // Results queued for successive InitializeDriver calls, 0 being a failure; once the queue is
  // empty the call succeeds, as the "first name works" case with empty queues shows.
  std::vector<int> driver_results;
  std::vector<int> scanner_results;
  bool loads;
  std::vector<std::string> names;  // given to SelectDevice, in order
  // How many times InitializeScanner ran over the whole load, retries included.
  int scanner_calls;
};

class SerialLadderTest : public BindingTest, public ::testing::WithParamInterface<LadderCase> {};

// Each case installs the device with its registry serial, queues the engine results, loads once,
// and compares the exact sequence of names given to SelectDevice.
TEST_P(SerialLadderTest, NamesGivenToSelectDevice) {
  const LadderCase& c = GetParam();
  const std::u16string path = UsbPath(c.path_serial);
  Install(path, c.registry_serial);
  Bind();
  for (const int r : c.driver_results) script().PushResults("InitializeDriver", {r});
  for (const int r : c.scanner_results) script().PushResults("InitializeScanner", {r});

  EXPECT_EQ(Load(path), c.loads) << c.what;
  EXPECT_EQ(binding_->IsLoaded(), c.loads) << c.what;
  EXPECT_THAT(script().CallsOf("SelectDevice"), ElementsAreArray(c.names)) << c.what;
  EXPECT_EQ(script().Count("InitializeScanner"), c.scanner_calls) << c.what;
  // A failed load leaves nothing behind: the library is unloaded once and no user is counted.
  if (!c.loads) {
    EXPECT_EQ(script().Unloads(), 1) << c.what;
    EXPECT_EQ(binding_->Users(), 0) << c.what;
  }
}

// Worked ladder for registry serial "xyz100" with every InitializeDriver failing. The names tried
// are XYZ100 (upper case), XYZ1 (trailing zeros cut), xyz1 (original case, cut), XYZ100, and
// xyz100, which is five rungs; the load then fails and InitializeScanner is never reached. When a
// registry serial exists, the path's serial is not used.
INSTANTIATE_TEST_SUITE_P(
    Binding, SerialLadderTest,
    ::testing::Values(
        LadderCase{"first name works", u"SN7000", "", {}, {}, true, {Name("SN7000")}, 1},
        LadderCase{"registry serial before the path's, cut at '_', upper case",
                   u"PATH01", "ab12cd_rest", {}, {}, true, {Name("AB12CD")}, 1},
        LadderCase{"registry serial cut at a blank", u"PATH01", "ab12 cd", {}, {}, true, {Name("AB12")}, 1},
        LadderCase{"trailing zeros go on the first retry", u"SN7000", "", {0, 1}, {}, true,
                   {Name("SN7000"), Name("SN7")}, 1},
        LadderCase{"driver retries: A trimmed, B trimmed", u"PATH01", "xyz100", {0, 0, 1}, {}, true,
                   {Name("XYZ100"), Name("XYZ1"), Name("xyz1")}, 1},
        LadderCase{"driver retries all fail", u"PATH01", "xyz100", {0, 0, 0, 0, 0}, {}, false,
                   {Name("XYZ100"), Name("XYZ1"), Name("xyz1"), Name("XYZ100"), Name("xyz100")}, 0},
        LadderCase{"scanner retry succeeds: each later rung asks again", u"PATH01", "xyz100", {}, {0, 1, 1, 1, 1},
                   true, {Name("XYZ100"), Name("XYZ1")}, 5},
        LadderCase{"scanner fails after a retry: the next candidate", u"PATH01", "xyz100", {}, {0, 1, 0, 1, 1},
                   true, {Name("XYZ100"), Name("XYZ1"), Name("XYZ100")}, 5},
        LadderCase{"scanner never starts", u"PATH01", "xyz100", {}, {0, 0, 0, 0, 0}, false,
                   {Name("XYZ100"), Name("XYZ1"), Name("xyz1"), Name("XYZ100"), Name("xyz100")}, 5}));

// A second Load of the same path counts a second user but loads the library and selects the device
// only once.
TEST_F(BindingTest, TwoUsersForcedUnloadAndLazyReload) {
  const std::u16string path = UsbPath(u"TWO0001");
  Install(path);
  Bind();
  ASSERT_TRUE(Load(path));
  ASSERT_TRUE(Load(path));
  EXPECT_EQ(binding_->Users(), 2);
  EXPECT_EQ(script().Loads(), 1);
  EXPECT_EQ(script().Count("SelectDevice"), 1);

  // Before a disconnect: the engine goes, the users stay counted.
  binding_->UnloadLLD(true);
  EXPECT_FALSE(binding_->IsLoaded());
  EXPECT_EQ(binding_->Users(), 2);
  EXPECT_EQ(script().Unloads(), 1);
  EXPECT_FALSE(binding_->LampControl(true));
  // Once the engine is gone, calls fail with LLD_E_CANNOT_CONNECT rather than
  // LLD_E_NOT_IMPLEMENTED.
  EXPECT_EQ(binding_->LastError(), LLD_E_CANNOT_CONNECT);

  // The next device code reloads it without counting a user.
  ASSERT_TRUE(Load(path, true));
  EXPECT_EQ(binding_->Users(), 2);
  EXPECT_EQ(script().Loads(), 2);

  // Each non-forced unload drops one user; the engine goes only with the last. That gives two
  // library unloads in all, the forced one and the last one, and one TerminateDriver for each.
  binding_->UnloadLLD(false);
  EXPECT_TRUE(binding_->IsLoaded());
  binding_->UnloadLLD(false);
  EXPECT_FALSE(binding_->IsLoaded());
  EXPECT_EQ(binding_->Users(), 0);
  EXPECT_EQ(script().Unloads(), 2);
  EXPECT_EQ(script().Count("TerminateDriver"), 2);
}

// After RequestReload, the next Load(path, true) unloads the library and loads it again. That
// makes one unload and a second load, leaves the user count at 1, and clears the request.
TEST_F(BindingTest, ResumeReloadsTheLibraryAtTheNextLoad) {
  const std::u16string path = UsbPath(u"RES0001");
  Install(path);
  Bind();
  ASSERT_TRUE(Load(path));
  binding_->RequestReload();
  ASSERT_TRUE(Load(path, true));
  EXPECT_EQ(script().Loads(), 2);
  EXPECT_EQ(script().Unloads(), 1);
  EXPECT_EQ(binding_->Users(), 1);
  EXPECT_FALSE(binding_->ReloadRequested());
}

// The session belongs to the first path loaded. A different path is refused with
// LLD_E_CANNOT_CONNECT, and the user count and LastDevicePath stay as they were.
TEST_F(BindingTest, ASecondDevicePathIsRefused) {
  const std::u16string first = UsbPath(u"DEV0001");
  const std::u16string second = UsbPath(u"DEV0002");
  Install(first);
  Install(second);
  Bind();
  ASSERT_TRUE(Load(first));
  EXPECT_FALSE(Load(second));
  EXPECT_EQ(binding_->LastError(), LLD_E_CANNOT_CONNECT);
  EXPECT_EQ(binding_->Users(), 1);
  EXPECT_EQ(binding_->LastDevicePath(), first);
  // Letter case does not make another device.
  std::u16string upper = first;
  // ASCII upper-casing: a to z shift down by 32 and every other character stays as it is.
  for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  EXPECT_TRUE(Load(upper));
  EXPECT_EQ(binding_->Users(), 2);
  // After a forced unload the session is still the first device's.
  binding_->UnloadLLD(true);
  // The reload form of Load is refused too, since the users of the first device are still counted.
  EXPECT_FALSE(Load(second, true));
  // Once every user is gone another device may be driven.
  binding_->UnloadLLD(false);
  binding_->UnloadLLD(false);
  // With both users gone, the second device loads and is the last name given to SelectDevice.
  EXPECT_TRUE(Load(second));
  EXPECT_EQ(script().CallsOf("SelectDevice").back(), Name("DEV0002"));
}

// Resetting the just-installed device's online entry makes it offline; Load then fails before the
// library is loaded at all.
TEST_F(BindingTest, OfflineDeviceIsNotLoaded) {
  const std::u16string path = UsbPath(u"OFF0001");
  Install(path);
  online_.back().Reset();
  Bind();
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(script().Loads(), 0);
}

// HeldExport keeps the fake's LampOn export from returning until Release; WaitInside returns once
// the lamp thread is inside it.
TEST_F(BindingTest, UnloadWaitsForAThreadInsideAnExport) {
  const std::u16string path = UsbPath(u"WAIT0001");
  Install(path);
  Bind();
  ASSERT_TRUE(Load(path));

  HeldExport lamp_on("LampOn");
  std::thread lamp([&] { EXPECT_TRUE(binding_->LampControl(true)); });
  lamp_on.WaitInside();
  std::atomic<bool> unloaded{false};
  std::thread unload([&] {
    binding_->UnloadLLD(true);
    unloaded = true;
  });
  // The unload waits at the gate for the lamp call, the engine still there.
  while (!binding_->Gate().ExclusiveWanted() && !unloaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(unloaded);
  EXPECT_EQ(script().Unloads(), 0);
  lamp_on.Release();
  lamp.join();
  unload.join();
  EXPECT_EQ(script().Unloads(), 1);
  const std::vector<std::string> calls = script().Calls();
  // The call log proves the order: LampOn returned before TerminateDriver, so the engine was torn
  // down only after the export left.
  const auto returned = std::find(calls.begin(), calls.end(), "LampOn returns");
  const auto terminated = std::find(calls.begin(), calls.end(), "TerminateDriver");
  EXPECT_LT(returned, terminated);
}

// A device object that closes beside another one's calibration pass counts
// itself off at once: only an unload of the engine waits for the threads
// inside it. The held pass goes on by itself should the close wait for it.
TEST_F(BindingTest, AUserThatGoesLeavesAPassInsideTheEngineAlone) {
  const std::u16string path = UsbPath(u"PASS0001");
  Install(path);
  Bind();
  ASSERT_TRUE(Load(path));
  ASSERT_TRUE(Load(path));

  // The predicate lets the held pass go on by itself once the gate reports an exclusive waiter.
  HeldExport pass("DoCalibrationData", [&] { return binding_->Gate().ExclusiveWanted(); });
  std::thread calibration([&] { EXPECT_TRUE(binding_->DoCalibrationStep()); });
  pass.WaitInside();
  binding_->UnloadLLD(false);
  // LetGoUnreleased tells whether the predicate freed the pass; false means UnloadLLD(false)
  // returned without asking for the gate.
  EXPECT_FALSE(pass.LetGoUnreleased()) << "the going user waited for the calibration pass";
  EXPECT_TRUE(binding_->IsLoaded());
  EXPECT_EQ(binding_->Users(), 1);
  EXPECT_EQ(script().Count("TerminateDriver"), 0);
  pass.Release();
  calibration.join();
}

// Initialize needs a loaded engine. ReleaseInit stops at 0: two releases after one Initialize
// leave the count at 0, not -1.
TEST_F(BindingTest, InitializeAndReleaseCountNeverBelowZero) {
  const std::u16string path = UsbPath(u"INIT0001");
  Install(path);
  Bind();
  EXPECT_FALSE(binding_->Initialize());
  EXPECT_EQ(binding_->LastError(), LLD_E_CANNOT_CONNECT);
  ASSERT_TRUE(Load(path));
  EXPECT_TRUE(binding_->Initialize());
  EXPECT_EQ(binding_->InitCount(), 1);
  binding_->ReleaseInit();
  binding_->ReleaseInit();
  EXPECT_EQ(binding_->InitCount(), 0);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// A serial containing ':' is passed to SelectDevice unchanged after the prefix, and the path still
// counts as USB. Only a tcpip# path is a network one.
TEST_F(BindingTest, UsbSerialWithAColonIsStillUsb) {
  const std::u16string path = UsbPath(u"AB:CD01");
  Install(path);
  Bind();
  ASSERT_TRUE(Load(path));
  EXPECT_THAT(script().CallsOf("SelectDevice"), ::testing::ElementsAre("usb:0xf0e5:0x5150:AB:CD01"));
  EXPECT_TRUE(binding_->InitButtons());
  EXPECT_EQ(script().Count("InitialButton"), 1);
  EXPECT_TRUE(binding_->ButtonsReady());
  EXPECT_FALSE(IsNetworkDevicePath(path));
  EXPECT_TRUE(IsNetworkDevicePath(u"tcpip#10.0.0.7:5150"));
}

}  // namespace
}  // namespace pw::lld::testing
