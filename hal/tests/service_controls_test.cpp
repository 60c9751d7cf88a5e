// The service's control handler: every control's answer, the event codes that reach the scanner objects, the log texts, and the own scanner's order of events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_session.h"
#include "device_notifications.h"
#include "platform/sync/thread_message.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"
#include "scanner_fixture.h"
#include "service_controls.h"
#include "testing/login_seat.h"

namespace pw::hal::service {
namespace {

platform::sync::NamedEvent AutoEvent() {
  return platform::sync::NamedEvent::Create(std::u16string_view(),
                                            platform::sync::EventOptions{platform::sync::ResetMode::Auto});
}

bool IsSet(const platform::sync::NamedEvent& event) {
  return platform::sync::WaitForSingleObject(event, 0) == win::WAIT_OBJECT_0;
}

// An own scanner that only records the codes it hears; `on_event` looks at the
// world at the moment a code arrives.
class RecordingOwnScanner final : public CKELHALScannerBase {
 public:
  explicit RecordingOwnScanner(IHALScannerParent* holder)
      : CKELHALScannerBase(holder, testing::kDevicePath, u"libPW5150LD.so", u"", true) {}
  DWORD SessionStateChanged(DWORD event_code) override {
    codes.push_back(event_code);
    if (on_event) on_event(event_code);
    return 0;
  }
  std::vector<std::uint32_t> codes;
  std::function<void(std::uint32_t)> on_event;
};

class ServiceControlsTest : public testing::ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    configuration_.symbolic_name = testing::kDevicePath;
  }

  // The session-state codes the fake LLD has heard, in order.
  std::vector<std::uint32_t> LldCodes() {
    std::vector<std::uint32_t> codes;
    for (const auto& call : Lld().calls) {
      if (call.code != LLD_CC_SESSION_STATE_CHANGED || call.bytes_in.size() != 4) continue;
      std::uint32_t value = 0;
      std::memcpy(&value, call.bytes_in.data(), 4);
      codes.push_back(value);
    }
    return codes;
  }

  ServiceControls::EventLogText Recorder() {
    return [this](std::string_view text) { texts_.emplace_back(text); };
  }

  InstanceConfiguration configuration_;
  std::vector<std::string> texts_;
};

TEST_F(ServiceControlsTest, EveryControlAnswersAndReachesTheScannersAsItsTableSays) {
  CKELHALServiceModuleT module(configuration_);
  const auto stop = AutoEvent();
  ServiceControls controls(module, stop, Recorder());
  RecordingOwnScanner own(&module);
  module.SetOwnScanner(&own);
  auto client = MakeScanner();
  Connect(*client);
  std::shared_ptr<CKELHALScanner> listed(std::move(client));
  module.AddScanner(listed);

  using Codes = std::vector<std::uint32_t>;
  using Texts = std::vector<std::string>;
  struct Case {
    std::uint32_t control;
    std::uint32_t event_type;
    std::uint32_t answer;
    Codes codes;  // what the own scanner and the client's LLD hear
    Texts texts;
    bool stops;
    ServiceState state;
  };
  constexpr auto kRunning = ServiceState::Running;
  const Case cases[] = {
      {1, 0, 0, {0}, {}, true, ServiceState::StopPending},
      {2, 0, 0, {}, {}, false, kRunning},
      {3, 0, 0, {}, {}, false, kRunning},
      {4, 0, 0, {}, {}, false, kRunning},
      {5, 0, 0, {}, {}, true, kRunning},  // shutdown: nobody is told, the loop ends
      {6, 0, 120, {}, {}, false, kRunning},
      {8, 0, 120, {}, {}, false, kRunning},
      {10, 0, 120, {}, {}, false, kRunning},
      {11, 0x8001, 0, {}, {}, false, kRunning},  // not an event the service follows
      {12, 0, 120, {}, {"Bad service request"}, false, kRunning},
      {13, 4, 0, {0x4004}, {}, false, kRunning},
      {13, 6, 0, {0x4006}, {}, false, kRunning},
      {13, 18, 0, {0x4012}, {}, false, kRunning},
      {13, 7, 0, {}, {}, false, kRunning},   // resume from suspend
      {13, 10, 0, {}, {}, false, kRunning},  // power status change
      {14, 1, 0, {1}, {"WTS_CONSOLE_CONNECT"}, false, kRunning},
      {14, 2, 0, {2}, {"WTS_CONSOLE_DISCONNECT"}, false, kRunning},
      {14, 3, 0, {}, {"WTS_REMOTE_CONNECT"}, false, kRunning},
      {14, 4, 0, {}, {"WTS_REMOTE_DISCONNECT"}, false, kRunning},
      {14, 5, 0, {5}, {"WTS_SESSION_LOGON"}, false, kRunning},
      {14, 6, 0, {6}, {"WTS_SESSION_LOGOFF"}, false, kRunning},
      {14, 7, 0, {7}, {"WTS_SESSION_LOCK"}, false, kRunning},
      {14, 8, 0, {8}, {"WTS_SESSION_UNLOCK"}, false, kRunning},
      {14, 9, 0, {}, {}, false, kRunning},
      {0, 0, 120, {}, {"Bad service request"}, false, kRunning},
      {15, 0, 120, {}, {"Bad service request"}, false, kRunning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "control " << c.control << " event " << c.event_type);
    controls.Status().Report(kRunning);
    own.codes.clear();
    Lld().calls.clear();
    texts_.clear();
    EXPECT_EQ(controls.HandlerEx(c.control, c.event_type), c.answer);
    EXPECT_EQ(own.codes, c.codes);
    EXPECT_EQ(LldCodes(), c.codes);
    EXPECT_EQ(texts_, c.texts);
    EXPECT_EQ(IsSet(stop), c.stops);
    EXPECT_EQ(controls.Status().Current().state, c.state);
  }
  module.SetOwnScanner(nullptr);
}

TEST_F(ServiceControlsTest, StopQuitsTheMainThreadsLoopAndShutdownOnlySetsTheStopEvent) {
  CKELHALServiceModuleT module(configuration_);
  const auto stop = AutoEvent();
  ServiceControls controls(module, stop, Recorder());
  controls.SetMainThread(platform::sync::ThreadMessageQueue::Current());
  platform::sync::ThreadMessage message;

  EXPECT_EQ(controls.Handler()(kControlShutdown, 0, {}), 0u);
  EXPECT_TRUE(IsSet(stop));
  EXPECT_FALSE(platform::sync::PeekMessage(&message, platform::sync::kPmRemove));

  controls.Status().Report(ServiceState::StartPending);
  EXPECT_EQ(controls.Handler()(kControlStop, 0, {}), 0u);
  EXPECT_TRUE(IsSet(stop));
  ASSERT_TRUE(platform::sync::PeekMessage(&message, platform::sync::kPmRemove));
  EXPECT_EQ(message.message, platform::sync::kWmQuit);
  // A stop that came while the service started is not overtaken by "running".
  EXPECT_FALSE(controls.Status().ReportRunning());
  EXPECT_EQ(controls.Status().Current().state, ServiceState::StopPending);
}

TEST_F(ServiceControlsTest, TheOwnScannerFollowsDevicePowerAndSessionEventsInOrder) {
  CKELHALServiceModuleT module(configuration_);
  const auto stop = AutoEvent();
  ServiceControls controls(module, stop, Recorder());
  auto online = CreateDeviceOnlineEvent(testing::kDevicePath);
  ASSERT_TRUE(online.IsValid());
  const auto watched = platform::sync::NamedEvent::Open(DeviceOnlineEventName(testing::kDevicePath),
                                                        platform::sync::Access::Synchronize);
  ASSERT_TRUE(watched.IsValid());
  controls.SetDeviceOnlineEvent(std::move(online));
  MakeScanner().reset();  // the fake LLD's folder
  auto own = std::make_unique<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", true);
  module.SetOwnScanner(own.get());

  struct Step {
    std::uint32_t control;
    std::uint32_t event_type;
    bool online;
    bool thread;
    std::size_t opens;
    std::size_t resumes;  // 0x4112 sent so far
    std::size_t disconnects;  // 0x8024 sent so far
  };
  const Step steps[] = {
      {kControlDeviceEvent, kDeviceArrival, true, true, 1, 0, 0},
      {kControlPowerEvent, 18, true, true, 1, 1, 0},  // resume: no second thread, 0x4112 only
      {kControlDeviceEvent, kDeviceQueryRemoveFailed, true, true, 1, 1, 0},  // the device is still there
      {kControlSessionChange, 3, true, true, 1, 1, 0},  // remote sessions stop at the log
      {kControlSessionChange, 7, true, true, 1, 1, 0},  // the own scanner passes no session code on
      {kControlPowerEvent, 10, true, true, 1, 1, 0},  // power status changes reach nobody
      {kControlPowerEvent, 4, true, false, 1, 1, 1},  // suspend stops and disconnects
      {kControlPowerEvent, 6, true, true, 2, 2, 1},  // resume connects again
      {kControlDeviceEvent, kDeviceRemoveComplete, false, false, 2, 2, 2},
  };
  const auto count = [this](std::uint32_t code) {
    const auto codes = LldCodes();
    return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "control " << step.control << " event 0x" << std::hex << step.event_type);
    EXPECT_EQ(controls.HandlerEx(step.control, step.event_type, testing::kDevicePath), 0u);
    EXPECT_EQ(IsSet(watched), step.online);
    EXPECT_EQ(own->DeviceThreadRuns(), step.thread);
    EXPECT_EQ(Lld().CountOf(LLD_CC_OPEN_DEVICE), step.opens);
    EXPECT_EQ(count(0x4112), step.resumes);
    EXPECT_EQ(count(0x8024), step.disconnects);
  }
  EXPECT_EQ(count(0x4012) + count(0x4006) + count(7) + count(0x8002), 0u);
  module.SetOwnScanner(nullptr);
}

// The device-online event is switched before any scanner hears of the device,
// so an LLD told of an arrival can open it and one told of a removal cannot.
TEST_F(ServiceControlsTest, TheOnlineEventChangesBeforeTheScannersHearOfTheDevice) {
  CKELHALServiceModuleT module(configuration_);
  const auto stop = AutoEvent();
  ServiceControls controls(module, stop, Recorder());
  auto online = CreateDeviceOnlineEvent(testing::kDevicePath);
  const auto watched = platform::sync::NamedEvent::Open(DeviceOnlineEventName(testing::kDevicePath),
                                                        platform::sync::Access::Synchronize);
  ASSERT_TRUE(watched.IsValid());
  controls.SetDeviceOnlineEvent(std::move(online));
  RecordingOwnScanner own(&module);
  std::vector<bool> online_when_told;
  own.on_event = [&](std::uint32_t) { online_when_told.push_back(IsSet(watched)); };
  module.SetOwnScanner(&own);

  for (const std::uint32_t event : {kDeviceArrival, kDeviceQueryRemoveFailed, kDeviceRemoveComplete}) {
    controls.HandlerEx(kControlDeviceEvent, event, testing::kDevicePath);
  }
  EXPECT_EQ(own.codes, (std::vector<std::uint32_t>{kDeviceArrival, kDeviceQueryRemoveFailed, kDeviceRemoveComplete}));
  EXPECT_EQ(online_when_told, (std::vector<bool>{true, true, false}));
  module.SetOwnScanner(nullptr);
}

// Two clients of one session hold the buttons: the own scanner polls only while
// the console shows another session and once both have let go.
TEST_F(ServiceControlsTest, ButtonPollingFollowsTheConsoleAndTheRegisteredClients) {
  CKELHALServiceModuleT module(configuration_);
  module.SetProcessProbe([](std::uint32_t) { return true; });
  const auto stop = AutoEvent();
  ServiceControls controls(module, stop, Recorder());
  MakeScanner().reset();  // the fake LLD's folder
  CKELHALScanner own(&module, testing::kDevicePath, u"libPW5150LD.so", u"", true);
  module.SetOwnScanner(&own);
  auto first = std::make_shared<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", false);
  auto second = std::make_shared<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", false);
  module.AddScanner(first);
  module.AddScanner(second);
  module.RegisterClient(first.get(), 100);
  module.RegisterClient(second.get(), 101);
  EXPECT_FALSE(own.ButtonPollingEnabled());

  SetActiveConsoleSessionForTesting(testing::kSession + 1);
  controls.HandlerEx(kControlSessionChange, 1);
  EXPECT_TRUE(own.ButtonPollingEnabled());
  SetActiveConsoleSessionForTesting(testing::kSession);
  controls.HandlerEx(kControlSessionChange, 2);  // only a console connect re-decides
  EXPECT_TRUE(own.ButtonPollingEnabled());
  controls.HandlerEx(kControlSessionChange, 1);
  EXPECT_FALSE(own.ButtonPollingEnabled());

  module.UnregisterClient(first.get());
  EXPECT_FALSE(own.ButtonPollingEnabled());
  module.UnregisterClient(second.get());
  EXPECT_TRUE(own.ButtonPollingEnabled());
  module.SetOwnScanner(nullptr);
}

// The switch follows the console through logind's seat file as the relay
// tells it: from one session to another each of logind's names is a session
// of its own (lettered "c1", "c2" where there is no audit session, or
// numbered), and the console may be left with no session at all, which no
// connect follows.
TEST_F(ServiceControlsTest, ButtonPollingFollowsEverySessionLogindNames) {
  SetActiveConsoleSessionForTesting(std::nullopt);
  CKELHALServiceModuleT module(configuration_);
  module.SetProcessProbe([](std::uint32_t) { return true; });
  const auto stop = AutoEvent();
  ServiceControls controls(module, stop, Recorder());
  MakeScanner().reset();  // the fake LLD's folder
  CKELHALScanner own(&module, testing::kDevicePath, u"libPW5150LD.so", u"", true);
  module.SetOwnScanner(&own);
  auto greeter = std::make_shared<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", false);
  auto numbered = std::make_shared<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", false);
  module.AddScanner(greeter);
  module.AddScanner(numbered);
  const auto seat = [](const char* session) {
    pw::testing::SetActiveSeat(*session == '\0' ? std::nullopt : std::optional<uid_t>(1000), session);
  };
  seat("c1");
  module.RegisterClient(greeter.get(), 100);
  seat("3");
  module.RegisterClient(numbered.get(), 101);
  EXPECT_FALSE(own.ButtonPollingEnabled());

  struct Switch {
    const char* to;  // "": no session
    std::vector<std::uint32_t> codes;  // as the relay tells the switch
    bool polling;
  };
  const Switch switches[] = {
      {"c2", {2, 1}, true},  {"c1", {2, 1}, false}, {"", {2}, true},       {"c1", {1}, false},
      {"c3", {2, 1}, true},  {"3", {2, 1}, false},  {"", {2}, true},       {"4", {1}, true},
      {"3", {2, 1}, false},
  };
  std::string from = "3";
  for (const Switch& s : switches) {
    SCOPED_TRACE("from \"" + from + "\" to \"" + s.to + "\"");
    seat(s.to);
    for (const std::uint32_t code : s.codes) controls.HandlerEx(kControlSessionChange, code);
    EXPECT_EQ(own.ButtonPollingEnabled(), s.polling);
    from = s.to;
  }
  module.UnregisterClient(numbered.get());
  EXPECT_TRUE(own.ButtonPollingEnabled());
  seat("c1");
  controls.HandlerEx(kControlSessionChange, 1);
  EXPECT_FALSE(own.ButtonPollingEnabled());
  module.SetOwnScanner(nullptr);
}

}  // namespace
}  // namespace pw::hal::service
