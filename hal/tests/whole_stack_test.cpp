// The HAL over the real libPW5150LD.so and the simulated scanner: connect, lock, settings, a duplex job read into raster blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "buttonscanapp/button_signals.h"
#include "console_session.h"
#include "duplex_job.h"
#include "hal/control_codes.h"
#include "lld_feeder_settings.h"
#include "lld/tests/scanner_fixture.h"
#include "device_notifications.h"
#include "platform/dylib/search_path.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/wait.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "scanner_fixture.h"
#include "service_controls.h"
#include "simscanner/sheet.h"
#include "support/log/log_holder.h"
#include "support/log/log_levels.h"
#include "support/log/tests/recording_log.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {
namespace {

// The LLD's side of the stack comes from its own tests' fixture: the installed
// simulated scanner and the online event the HAL's service would create.
class WholeStackTest : public lld::testing::ScannerFixture {
 protected:
  void SetUp() override {
    ScannerFixture::SetUp();
    ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
    SetActiveConsoleSessionForTesting(kSession);
  }
  void TearDown() override {
    SetActiveConsoleSessionForTesting(std::nullopt);
    ScannerFixture::TearDown();
  }

  HRESULT Control(CKELHALScanner& scanner, std::int32_t code, const std::u16string& text_in = u"") {
    Var in;
    Var out;
    com::Bstr text(text_in.c_str());
    out_.Clear();
    return scanner.raw_Control(code, text.Get(), out_.Put(), &in, &out);
  }

  RecordingHolder holder_;
  com::Bstr out_;
};

TEST_F(WholeStackTest, DuplexGreyJobOfTwoSheetsReadsEveryByteIntoRasterBlocks) {
  StartScanner("HALWS001");
  const std::vector<std::uint32_t> tags = server_->LoadSheets({simscanner::SheetSpec{}, simscanner::SheetSpec{}});
  ASSERT_TRUE(dylib::SetSearchFolders({PW_LLD_FOLDER}));
  CKELHALScanner scanner(&holder_, path_, u"libPW5150LD.so", u"", false);

  Var pid(com::VT_UI4, kClientPid);
  Var none;
  ASSERT_EQ(scanner.raw_Control(KELHAL_CC_SET_PROCESS_ID, nullptr, out_.Put(), &pid, &none), com::S_OK);
  ASSERT_EQ(Control(scanner, KELHAL_CC_OPEN_SCANNER), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(scanner.raw_LockScanner(static_cast<com::LONG>(kClientPid), &status, 1000), com::S_OK);

  ASSERT_EQ(Control(scanner, KELHAL_CC_GET_CURRENT), com::S_OK);
  EXPECT_FALSE(out_.ToU16String().empty());
  ASSERT_EQ(Control(scanner, KELHAL_CC_GET_SUPPORTED), com::S_OK);
  const auto settings = scan::FeederOnlySettings(out_.ToU16String(), true, false, 300);
  ASSERT_TRUE(settings);
  ASSERT_EQ(Control(scanner, KELHAL_CC_SET_CURRENT, *settings), com::S_OK);

  ClientBuffers buffers = MakeClientBuffers(1 << 20, 8, 32 << 20);
  ImageEnds ends;
  ReadWholeJob([&] {
    return scanner.raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), SESSION_BOUNDARY_IMAGE);
  }, buffers, tags, ends);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ends, TwoDuplexSheets());

  EXPECT_EQ(scanner.raw_UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(Control(scanner, KELHAL_CC_CLOSE_SCANNER), com::S_OK);
}

// One client opens and locks through one object and connects a second while
// the first holds the device: the second's open waits for the device, pumping
// the service thread's calls, and the first's unlock served meanwhile gives the
// device to it at once. Afterwards nothing holds the device: another client's
// lock answers 0, and so does every lock after each object's end.
TEST_F(WholeStackTest, AnUnlockServedInsideAWaitingOpenWakesItAndLeavesTheDeviceFree) {
  StartScanner("HALWS020");
  ASSERT_TRUE(dylib::SetSearchFolders({PW_LLD_FOLDER}));
  const auto connect = [&](CKELHALScanner& scanner, std::uint32_t pid) {
    Var value(com::VT_UI4, pid);
    Var none;
    EXPECT_EQ(scanner.raw_Control(KELHAL_CC_SET_PROCESS_ID, nullptr, out_.Put(), &value, &none), com::S_OK);
    return Control(scanner, KELHAL_CC_OPEN_SCANNER);
  };
  auto first = std::make_unique<CKELHALScanner>(&holder_, path_, u"libPW5150LD.so", u"", false);
  auto second = std::make_unique<CKELHALScanner>(&holder_, path_, u"libPW5150LD.so", u"", false);
  CKELHALScanner other(&holder_, path_, u"libPW5150LD.so", u"", false);
  ASSERT_EQ(connect(*first, kClientPid), com::S_OK);
  ASSERT_EQ(connect(other, kClientPid + 1), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(first->raw_LockScanner(static_cast<com::LONG>(kClientPid), &status, 1000), com::S_OK);

  // The unlock waits in the service thread's queue, as the bus hands it over.
  HRESULT unlocked = com::E_UNEXPECTED;
  ASSERT_TRUE(platform::sync::ThreadMessageQueue::Current().Post([&] {
    com::LONG unlock_status = -1;
    unlocked = first->raw_UnlockScanner(&unlock_status);
  }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connect(*second, kClientPid), com::S_OK);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(unlocked, com::S_OK);
  // The open's own limit is 10 s: it must have ended on the unlock, not on that.
  EXPECT_LT(waited, std::chrono::seconds(8));

  EXPECT_EQ(other.raw_LockScanner(static_cast<com::LONG>(kClientPid + 1), &status, 1000), com::S_OK);
  EXPECT_EQ(other.raw_UnlockScanner(&status), com::S_OK);
  // Each object's end leaves the device free for the next lock.
  ASSERT_EQ(second->raw_LockScanner(static_cast<com::LONG>(kClientPid), &status, 1000), com::S_OK);
  second.reset();
  EXPECT_EQ(other.raw_LockScanner(static_cast<com::LONG>(kClientPid + 1), &status, 1000), com::S_OK);
  EXPECT_EQ(other.raw_UnlockScanner(&status), com::S_OK);
  first.reset();
  EXPECT_EQ(other.raw_LockScanner(static_cast<com::LONG>(kClientPid + 1), &status, 1000), com::S_OK);
  EXPECT_EQ(other.raw_UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(Control(other, KELHAL_CC_CLOSE_SCANNER), com::S_OK);
}

// A press of the duplex button on the simulated scanner reaches the button-scan
// application's objects through the own scanner's polling and the real LLD.
TEST_F(WholeStackTest, ADuplexPressReachesTheButtonScanApplication) {
  StartScanner("HALWS003");
  holder_.friendly_name = u"PW5150 whole stack";
  buttonscanapp::ButtonSignals app("PW5150 whole stack");
  ASSERT_TRUE(app.ok());
  ASSERT_TRUE(dylib::SetSearchFolders({PW_LLD_FOLDER}));
  CKELHALScanner own(&holder_, path_, u"libPW5150LD.so", u"", true);
  ASSERT_EQ(own.SessionStateChanged(0x8000), 0u);
  ASSERT_TRUE(own.IsConnected());
  ASSERT_TRUE(server_->PressButton(3, true));
  const auto press = app.Wait(10000);
  own.SessionStateChanged(0x8004);
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->channel, "DUPLEX");
  EXPECT_TRUE(press->configure);
  EXPECT_GE(press->function, 1);
}

// A device whose serial is in mixed letter case arrives, named in another
// case, with a stale serial in its key: the service stores the port's serial
// in lower case before the own scanner hears of the arrival, the LLD names the
// device to the engine in upper case, and the engine finds it. Without the new
// serial the LLD would name a device that is not there.
TEST_F(WholeStackTest, AnArrivalStoresTheSerialInLowerCaseBeforeTheOwnScannerOpensTheDevice) {
  StartScanner("SimAb12");
  std::u16string notified = path_;
  const auto serial_at = notified.find(u"SimAb12");
  ASSERT_NE(serial_at, std::u16string::npos);
  notified.replace(serial_at, 7, u"SIMAB12");
  SetOnline(false);
  const auto instance = *platform::Utf8ToUtf16(stillimage::InstanceKeyPath("0000"));
  registry::Key key;
  ASSERT_EQ(key.Open(registry::HKEY_LOCAL_MACHINE, instance, registry::KEY_ALL_ACCESS), win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"SerialNumber", u"STALE99"), win::ERROR_SUCCESS);
  ASSERT_TRUE(dylib::SetSearchFolders({PW_LLD_FOLDER}));

  service::InstanceConfiguration configuration;
  configuration.copy.device_key_path = instance;
  configuration.symbolic_name = path_;
  service::CKELHALServiceModuleT module(configuration);
  const auto stop = platform::sync::NamedEvent::Create(std::u16string_view(), platform::sync::EventOptions{});
  service::ServiceControls controls(module, stop, [](std::string_view) {});
  controls.SetDeviceOnlineEvent(service::CreateDeviceOnlineEvent(path_));
  CKELHALScanner own(&module, path_, u"libPW5150LD.so", u"", true);
  module.SetOwnScanner(&own);

  EXPECT_EQ(controls.HandlerEx(service::kControlDeviceEvent, service::kDeviceArrival, notified), 0u);
  std::u16string stored;
  EXPECT_EQ(key.GetString(u"SerialNumber", stored), win::ERROR_SUCCESS);
  EXPECT_EQ(stored, u"simab12");
  EXPECT_EQ(platform::sync::WaitForSingleObject(online_, 0), win::WAIT_OBJECT_0);
  EXPECT_TRUE(own.IsConnected());

  controls.HandlerEx(service::kControlDeviceEvent, service::kDeviceRemoveComplete, notified);
  EXPECT_FALSE(own.DeviceThreadRuns());
  EXPECT_EQ(platform::sync::WaitForSingleObject(online_, 0), win::WAIT_TIMEOUT);
  module.SetOwnScanner(nullptr);
}

// At start the service finds its device among the present ones whatever the
// letter case of its path, and logs each comparison; another path is not there.
TEST_F(WholeStackTest, IsOnLineFindsTheCopysDeviceAmongThePresentOnes) {
  StartScanner("HALWS010");
  support::LookupFeatureFlag("CKELHALServiceModuleT")->store(support::kLogError | support::kLogInfo);
  const auto log = std::make_shared<support::testing::RecordingLog>();
  support::ModuleLogHolder().Set(log);
  service::InstanceConfiguration configuration;
  service::CKELHALServiceModuleT module(configuration);
  std::u16string upper = path_;
  for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
  std::u16string other = path_;
  other.replace(other.find(u"HALWS010"), 8, u"HALWS011");

  EXPECT_TRUE(service::IsOnLine(upper, module));
  EXPECT_FALSE(service::IsOnLine(other, module));
  EXPECT_FALSE(service::IsOnLine(u"", module));
  server_->Unplug();
  EXPECT_FALSE(service::IsOnLine(path_, module));
  support::ModuleLogHolder().Set(nullptr);

  const auto texts = log->Texts();
  const auto count = [&](const std::string& part) {
    return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  EXPECT_EQ(count("IsOnLine found our device '"), 1);
  EXPECT_EQ(count("IsOnLine compare '"), 3);
}

}  // namespace
}  // namespace pw::hal::testing
