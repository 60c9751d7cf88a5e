// The own scanner's events, device thread and button signals, and a client scanner's event relay, over the fake LLD.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <future>
#include <string>

#include "buttons_document.h"
#include "platform/registry/registry.h"
#include "platform/root.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/wait.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "testing/child_process.h"
#include "scanner_fixture.h"

namespace pw::hal::testing {
namespace {

namespace sync = platform::sync;

struct ParseCase {
  const char16_t* document;
  bool result;
  bool button2;
  bool button3;
  bool long_press;
  std::int32_t function;
};

TEST(ParseButtonsDocumentTest, ReadsButtonsEventsAndFunctions) {
  const ParseCase cases[] = {
      {u"<Buttons><Button ID=\"2\"><Event Function=\"3\">Long</Event></Button></Buttons>", true, true, false, true, 3},
      {u"<Buttons><Button ID=\"3\"><Event Function=\"3\">Short</Event></Button></Buttons>", true, false, true, false, 3},
      {u"<Buttons><Event Function=\"5\"/></Buttons>", true, false, false, false, 5},
      {u"<Buttons><Event/></Buttons>", false, false, false, false, 1},
      {u"<Buttons><Button ID=\"4\"><Event>Long</Event></Button></Buttons>", false, false, false, false, 1},
      {u"<Buttons><Button ID=\"3\"><Event>Twice</Event></Button></Buttons>", false, false, true, false, 1},
      {u"<Buttons><Button ID=\"2\"/></Buttons>", false, true, false, false, 1},
      {u"<Buttons/>", false, false, false, false, 1},
      {u"not a document", false, false, false, false, 1},
  };
  for (const ParseCase& c : cases) {
    bool button2 = false;
    bool button3 = false;
    bool long_press = false;
    std::int32_t function = 9;
    EXPECT_EQ(ParseButtonsDocument(c.document, button2, button3, long_press, function), c.result);
    EXPECT_EQ(button2, c.button2);
    EXPECT_EQ(button3, c.button3);
    EXPECT_EQ(long_press, c.long_press);
    EXPECT_EQ(function, c.function);
  }
}

// The button-scan application's side: it creates the four objects.
struct AppSignals {
  explicit AppSignals(const std::u16string& friendly_name)
      : configure(Make(friendly_name, u"Configure")),
        mux(sync::NamedSemaphore::Create(Name(friendly_name, u"CHANNELMUX"), sync::SemaphoreOptions{0, 0x7FFFFFFF})),
        simplex(Make(friendly_name, u"SIMPLEX:CHANNELID!1")),
        duplex(Make(friendly_name, u"DUPLEX:CHANNELID!0")) {}
  static std::u16string Name(const std::u16string& friendly_name, const char16_t* suffix) {
    return u"Global\\{EC335E72-56AF-41C6-A11B-047425325AF3}!" + friendly_name + u"!" + suffix;
  }
  static sync::NamedEvent Make(const std::u16string& friendly_name, const char16_t* suffix) {
    return sync::NamedEvent::Create(Name(friendly_name, suffix), sync::EventOptions{sync::ResetMode::Auto, false});
  }
  int MuxCount() {
    int count = 0;
    while (sync::WaitForSingleObject(mux, 0) == win::WAIT_OBJECT_0) ++count;
    return count;
  }
  sync::NamedEvent configure;
  sync::NamedSemaphore mux;
  sync::NamedEvent simplex;
  sync::NamedEvent duplex;
};

class DeviceThreadTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    holder_.friendly_name = u"PW5150 test " + std::u16string(u"") + static_cast<char16_t>(u'0' + getpid() % 10) +
                            static_cast<char16_t>(u'0' + (getpid() / 10) % 10) +
                            static_cast<char16_t>(u'0' + (getpid() / 100) % 10);
  }
  std::unique_ptr<CKELHALScanner> MakeOwnScanner() {
    MakeScanner().reset();
    return std::make_unique<CKELHALScanner>(&holder_, kDevicePath, u"libPW5150LD.so", u"", true);
  }
  void ScriptPress(const char16_t* document) {
    LldAnswer answer;
    answer.text_out = document;
    Lld().answers[LLD_CC_POLL_BUTTONS].push_back(answer);
  }
  std::size_t CountSessionEvents(std::uint32_t event) {
    std::size_t n = 0;
    for (const LldCall& call : Lld().calls) {
      if (call.code != LLD_CC_SESSION_STATE_CHANGED || call.bytes_in.size() != 4) continue;
      std::uint32_t value = 0;
      std::memcpy(&value, call.bytes_in.data(), 4);
      n += value == event ? 1 : 0;
    }
    return n;
  }
};

TEST_F(DeviceThreadTest, PressesReachTheSignalsInTheirKinds) {
  struct PressCase {
    const char16_t* document;
    bool simplex;
    bool configure;
    int function;
  };
  const PressCase cases[] = {
      {u"<Buttons><Button ID=\"2\"><Event Function=\"3\">Long</Event></Button></Buttons>", true, true, 3},
      {u"<Buttons><Button ID=\"3\"><Event Function=\"3\">Short</Event></Button></Buttons>", false, false, 3},
  };
  for (const PressCase& c : cases) {
    AppSignals app(holder_.friendly_name);
    ASSERT_TRUE(app.mux);
    ScriptPress(c.document);
    auto own = MakeOwnScanner();
    EXPECT_EQ(own->SessionStateChanged(0x8000), 0u);
    ASSERT_TRUE(own->DeviceThreadRuns());
    EXPECT_TRUE(own->IsConnected());
    const sync::Waitable* channels[] = {&app.simplex, &app.duplex};
    const std::uint32_t woke = sync::WaitForMultipleObjects(channels, false, 10000);
    EXPECT_EQ(woke, c.simplex ? win::WAIT_OBJECT_0 : win::WAIT_OBJECT_0 + 1);
    EXPECT_EQ(own->SessionStateChanged(0x8004), 0u);
    EXPECT_FALSE(own->DeviceThreadRuns());
    EXPECT_FALSE(own->IsConnected());
    EXPECT_EQ(app.MuxCount(), c.function);
    EXPECT_EQ(sync::WaitForSingleObject(app.configure, 0) == win::WAIT_OBJECT_0, c.configure);
    // Every poll was bracketed by the short lock without a configuration refresh.
    for (const LldCall& call : Lld().calls) {
      if (call.code != LLD_CC_LOCK_SCANNER) continue;
      ASSERT_EQ(call.bytes_in.size(), 8u);
      std::uint32_t lock[2] = {};
      std::memcpy(lock, call.bytes_in.data(), 8);
      EXPECT_EQ(lock[0], 250u);
      EXPECT_EQ(lock[1], 1u);
    }
    EXPECT_EQ(Lld().CountOf(LLD_CC_LOCK_SCANNER), Lld().CountOf(LLD_CC_UNLOCK_SCANNER));
    EXPECT_EQ(CountSessionEvents(0x8024), 1u);
    Lld().calls.clear();
  }
}

// An ordinary account's application keeps its set in its own namespace (it
// may not make shared objects). A press goes to the one application that
// waits; with several accounts' applications waiting it goes to none, since a
// press does not say whose sheets lie in the feeder.
class AccountSetTest : public DeviceThreadTest {
 protected:
  void SetUp() override {
    DeviceThreadTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    const std::filesystem::path root = std::getenv("PW5150_ROOT");
    for (const std::filesystem::path& folder : {root.parent_path(), root}) {
      std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    }
    std::filesystem::permissions(platform::EnsureAreaFolder(platform::Area::Objects),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  }

  // Account 65534's application, forked before the device thread runs: it
  // ends with 100 + the semaphore's count when its SIMPLEX channel was set
  // (with the configure event), 4 when no press came within `wait_ms`.
  pw::testing::ChildProcess StartAccountApplication(std::uint32_t wait_ms) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    platform::UniqueFd ready_read(ready[0]), ready_write(ready[1]);
    const std::u16string own_name = u"Local\\{EC335E72-56AF-41C6-A11B-047425325AF3}!" + holder_.friendly_name + u"!";
    pw::testing::ChildProcess account = pw::testing::ChildProcess::Fork([&]() -> int {
      ready_read.reset();
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 2;
      const sync::EventOptions auto_reset{sync::ResetMode::Auto, false};
      sync::NamedEvent configure = sync::NamedEvent::Create(own_name + u"Configure", auto_reset);
      sync::NamedSemaphore mux =
          sync::NamedSemaphore::Create(own_name + u"CHANNELMUX", sync::SemaphoreOptions{0, 0x7FFFFFFF});
      sync::NamedEvent simplex = sync::NamedEvent::Create(own_name + u"SIMPLEX:CHANNELID!1", auto_reset);
      sync::NamedEvent duplex = sync::NamedEvent::Create(own_name + u"DUPLEX:CHANNELID!0", auto_reset);
      if (!configure || !mux || !simplex || !duplex || ::write(ready_write.get(), "x", 1) != 1) return 3;
      const sync::Waitable* channels[] = {&simplex, &duplex};
      if (sync::WaitForMultipleObjects(channels, false, wait_ms) != win::WAIT_OBJECT_0) return 4;
      if (sync::WaitForSingleObject(configure, 0) != win::WAIT_OBJECT_0) return 5;
      int count = 0;
      while (sync::WaitForSingleObject(mux, 0) == win::WAIT_OBJECT_0) ++count;
      return 100 + count;
    });
    ready_write.reset();
    char c = 0;
    EXPECT_EQ(::read(ready_read.get(), &c, 1), 1) << "the account could not make its objects";
    return account;
  }

  static constexpr const char16_t* kLongSimplexPress =
      u"<Buttons><Button ID=\"2\"><Event Function=\"3\">Long</Event></Button></Buttons>";
};

TEST_F(AccountSetTest, APressReachesTheOneAccountWhoseApplicationWaits) {
  pw::testing::ChildProcess account = StartAccountApplication(20000);
  ScriptPress(kLongSimplexPress);
  auto own = MakeOwnScanner();
  own->SessionStateChanged(0x8000);
  EXPECT_EQ(account.Wait(std::chrono::seconds(30)), 103);
  own->SessionStateChanged(0);
}

TEST_F(AccountSetTest, APressWhileSeveralAccountsWaitReachesNone) {
  AppSignals shared(holder_.friendly_name);
  ASSERT_TRUE(shared.mux);
  pw::testing::ChildProcess account = StartAccountApplication(10000);
  ScriptPress(kLongSimplexPress);
  auto own = MakeOwnScanner();
  own->SessionStateChanged(0x8000);
  EXPECT_EQ(account.Wait(std::chrono::seconds(30)), 4);
  own->SessionStateChanged(0x8004);
  // The press was read, and told to nobody.
  EXPECT_TRUE(Lld().answers[LLD_CC_POLL_BUTTONS].empty());
  const sync::Waitable* channels[] = {&shared.simplex, &shared.duplex};
  EXPECT_EQ(sync::WaitForMultipleObjects(channels, false, 0), win::WAIT_TIMEOUT);
  EXPECT_EQ(shared.MuxCount(), 0);
}

TEST_F(DeviceThreadTest, AFunctionEventWithoutButtonSignalsNothing) {
  AppSignals app(holder_.friendly_name);
  ScriptPress(u"<Buttons><Event Function=\"5\"/></Buttons>");
  auto own = MakeOwnScanner();
  own->SessionStateChanged(0x8000);
  const sync::Waitable* channels[] = {&app.simplex, &app.duplex};
  EXPECT_EQ(sync::WaitForMultipleObjects(channels, false, 2500), win::WAIT_TIMEOUT);
  own->SessionStateChanged(0x8004);
  EXPECT_GE(Lld().CountOf(LLD_CC_POLL_BUTTONS), 1u);
  EXPECT_EQ(app.MuxCount(), 0);
}

TEST_F(DeviceThreadTest, TheFirstPressAfterPollingResumesIsNotSignalled) {
  AppSignals app(holder_.friendly_name);
  ScriptPress(u"<Buttons><Button ID=\"3\"><Event Function=\"1\">Short</Event></Button></Buttons>");
  ScriptPress(u"<Buttons><Button ID=\"2\"><Event Function=\"2\">Short</Event></Button></Buttons>");
  auto own = MakeOwnScanner();
  own->EnableButtonPolling(false);
  own->SessionStateChanged(0x8000);
  ::usleep(1300 * 1000);  // at least one pass without polling
  own->EnableButtonPolling(true);
  const sync::Waitable* channels[] = {&app.simplex, &app.duplex};
  EXPECT_EQ(sync::WaitForMultipleObjects(channels, false, 10000), win::WAIT_OBJECT_0);
  own->SessionStateChanged(0);
  EXPECT_EQ(app.MuxCount(), 2);
}

TEST_F(DeviceThreadTest, DisableButtonsSuppressesLongPressesOfButtonTwoOnly) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150",
                       registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_32KEY),
            0u);
  const std::uint32_t mask = 0x10000;
  ASSERT_EQ(key.SetValue(u"DisableButtons", registry::REG_DWORD, &mask, sizeof(mask)), 0u);
  AppSignals app(holder_.friendly_name);
  ScriptPress(u"<Buttons><Button ID=\"2\"><Event Function=\"5\">Long</Event></Button></Buttons>");
  ScriptPress(u"<Buttons><Button ID=\"2\"><Event Function=\"2\">Short</Event></Button></Buttons>");
  auto own = MakeOwnScanner();
  own->SessionStateChanged(0x8000);
  const sync::Waitable* channels[] = {&app.simplex, &app.duplex};
  EXPECT_EQ(sync::WaitForMultipleObjects(channels, false, 10000), win::WAIT_OBJECT_0);
  own->SessionStateChanged(0x8004);
  EXPECT_EQ(app.MuxCount(), 2);
  EXPECT_NE(sync::WaitForSingleObject(app.configure, 0), win::WAIT_OBJECT_0);
}

TEST_F(DeviceThreadTest, TheSuppressionBitsEachTakeTheirPresses) {
  struct MaskCase {
    std::uint32_t mask;
    const char16_t* press;
    bool signalled;
  };
  const char16_t* kShort2 = u"<Buttons><Button ID=\"2\"><Event Function=\"1\">Short</Event></Button></Buttons>";
  const char16_t* kLong2 = u"<Buttons><Button ID=\"2\"><Event Function=\"1\">Long</Event></Button></Buttons>";
  const char16_t* kShort3 = u"<Buttons><Button ID=\"3\"><Event Function=\"1\">Short</Event></Button></Buttons>";
  const char16_t* kLong3 = u"<Buttons><Button ID=\"3\"><Event Function=\"1\">Long</Event></Button></Buttons>";
  const MaskCase cases[] = {
      {0x1, kShort2, false},     {0x1, kLong2, false},   {0x1, kShort3, true},
      {0x2, kLong3, false},      {0x2, kShort2, true},   {0x20000, kLong3, false},
      {0x20000, kShort3, true},  {0x20000, kLong2, true}, {0xFFFCFFFC, kLong2, true},
  };
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150",
                       registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_32KEY),
            0u);
  for (const MaskCase& c : cases) {
    ASSERT_EQ(key.SetValue(u"DisableButtons", registry::REG_DWORD, &c.mask, sizeof(c.mask)), 0u);
    AppSignals app(holder_.friendly_name);
    ScriptPress(c.press);
    auto own = MakeOwnScanner();
    own->SessionStateChanged(0x8000);
    const sync::Waitable* channels[] = {&app.simplex, &app.duplex};
    const std::uint32_t woke = sync::WaitForMultipleObjects(channels, false, c.signalled ? 10000 : 2500);
    own->SessionStateChanged(0x8004);
    EXPECT_EQ(woke != win::WAIT_TIMEOUT, c.signalled) << std::hex << c.mask;
    EXPECT_EQ(app.MuxCount(), c.signalled ? 1 : 0) << std::hex << c.mask;
    Lld().answers.clear();
  }
}

TEST_F(DeviceThreadTest, SignalsTheApplicationWithoutItsSemaphoreOrAFunction) {
  // Without the semaphore a press ends after the configure event: no channel.
  {
    sync::NamedEvent configure = AppSignals::Make(holder_.friendly_name, u"Configure");
    sync::NamedEvent simplex = AppSignals::Make(holder_.friendly_name, u"SIMPLEX:CHANNELID!1");
    ScriptPress(u"<Buttons><Button ID=\"2\"><Event Function=\"2\">Long</Event></Button></Buttons>");
    auto own = MakeOwnScanner();
    own->SessionStateChanged(0x8000);
    EXPECT_EQ(sync::WaitForSingleObject(configure, 10000), win::WAIT_OBJECT_0);
    EXPECT_EQ(sync::WaitForSingleObject(simplex, 1500), win::WAIT_TIMEOUT);
    own->SessionStateChanged(0x8004);
  }
  // A function below 1 raises the semaphore by nothing, and the channel is set all the same.
  AppSignals app(holder_.friendly_name);
  ScriptPress(u"<Buttons><Button ID=\"3\"><Event Function=\"0\">Short</Event></Button></Buttons>");
  auto own = MakeOwnScanner();
  own->SessionStateChanged(0x8000);
  EXPECT_EQ(sync::WaitForSingleObject(app.duplex, 10000), win::WAIT_OBJECT_0);
  own->SessionStateChanged(0x8004);
  EXPECT_EQ(app.MuxCount(), 0);
}

TEST_F(DeviceThreadTest, ASignalledPressWaitsTwoSecondsAndAFailedLockSweeps) {
  AppSignals app(holder_.friendly_name);
  // The first pass finds the device held by another client.
  Lld().answers[LLD_CC_LOCK_SCANNER].push_back(Failing(0x8008));
  ScriptPress(u"<Buttons><Button ID=\"2\"><Event Function=\"1\">Short</Event></Button></Buttons>");
  auto own = MakeOwnScanner();
  own->SessionStateChanged(0x8000);
  ASSERT_EQ(sync::WaitForSingleObject(app.simplex, 10000), win::WAIT_OBJECT_0);
  // After a signalled channel the next pass waits 2000 ms: after 1500 there was none.
  ::usleep(1500 * 1000);
  own->SessionStateChanged(0x8004);
  EXPECT_EQ(Lld().CountOf(LLD_CC_POLL_BUTTONS), 1u);
  // The failed lock polled nothing and swept; the thread's start swept once before.
  EXPECT_EQ(Lld().CountOf(LLD_CC_LOCK_SCANNER), 2u);
  EXPECT_EQ(std::count(holder_.events.begin(), holder_.events.end(), "sweep"), 2);
}

TEST_F(DeviceThreadTest, ResumeAndRemovalOfTheOwnScanner) {
  auto own = MakeOwnScanner();
  // A resume while the thread runs starts nothing new and tells the LLD 0x4112 only.
  own->SessionStateChanged(0x8000);
  own->SessionStateChanged(0x4012);
  EXPECT_TRUE(own->DeviceThreadRuns());
  EXPECT_EQ(CountSessionEvents(0x4112), 1u);
  EXPECT_EQ(CountSessionEvents(0x4012), 0u);
  // Codes that are neither start nor stop reach nobody.
  own->SessionStateChanged(7);
  EXPECT_EQ(CountSessionEvents(7), 0u);
  own->SessionStateChanged(0x8004);
  EXPECT_FALSE(own->DeviceThreadRuns());
  EXPECT_EQ(Lld().CountOf(LLD_CC_CLOSE_DEVICE), 1u);
  // The next arrival connects again and starts a new thread.
  own->SessionStateChanged(0x8000);
  EXPECT_TRUE(own->DeviceThreadRuns());
  EXPECT_EQ(Lld().CountOf(LLD_CC_OPEN_DEVICE), 2u);
  // The object is destroyed with its thread still running: the thread ends first.
  own.reset();
  EXPECT_EQ(Lld().CountOf(LLD_CC_CLOSE_DEVICE), 2u);
}

// The base class's own device thread: a holder of a device handle, without buttons.
class BaseScanner final : public CKELHALScannerBase {
 public:
  using CKELHALScannerBase::CKELHALScannerBase;
  // Frees a starter whose thread never reported.
  void ReleaseStarter() { started_event_.Set(); }
  void* Handle() const { return device_; }
};

TEST_F(DeviceThreadTest, TheBaseThreadHoldsAHandleOfItsOwnUntilStopped) {
  MakeScanner().reset();
  BaseScanner base(&holder_, kDevicePath, u"libPW5150LD.so", u"", true);
  auto starting = std::async(std::launch::async, [&] { return base.SessionStateChanged(0x8000); });
  if (starting.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the device thread never reported that it runs";
    // Once for the start, once for the stop of the destructor.
    base.ReleaseStarter();
    starting.get();
    base.ReleaseStarter();
    return;
  }
  EXPECT_EQ(starting.get(), 0u);
  EXPECT_TRUE(base.DeviceThreadRuns());
  EXPECT_TRUE(base.IsConnected());
  // The starter's connection and the thread's own handle.
  EXPECT_EQ(Lld().CountOf(LLD_CC_OPEN_DEVICE), 2u);
  EXPECT_EQ(holder_.events, std::vector<std::string>{"sweep"});
  EXPECT_EQ(Lld().CountOf(LLD_CC_POLL_BUTTONS), 0u);
  void* const starters = base.Handle();
  EXPECT_EQ(base.SessionStateChanged(0x8004), 0u);
  EXPECT_FALSE(base.DeviceThreadRuns());
  EXPECT_FALSE(base.IsConnected());
  // The thread closed the handle it opened itself.
  ASSERT_EQ(Lld().CountOf(LLD_CC_CLOSE_DEVICE), 1u);
  for (const LldCall& call : Lld().calls) {
    if (call.code == LLD_CC_CLOSE_DEVICE) {
      EXPECT_NE(call.device, starters);
    }
  }
}

TEST_F(DeviceThreadTest, ClientScannersRelayEveryCodeUnderTheirLock) {
  auto client = MakeScanner();
  EXPECT_EQ(client->SessionStateChanged(7), 0u);  // no device handle yet
  EXPECT_EQ(CountSessionEvents(7), 0u);
  Connect(*client);
  EXPECT_EQ(client->SessionStateChanged(7), 0u);
  EXPECT_EQ(CountSessionEvents(7), 1u);
  Lld().answers[LLD_CC_SESSION_STATE_CHANGED].push_back(Failing(0x8002));
  EXPECT_EQ(client->SessionStateChanged(0x8000), 12u);
  EXPECT_FALSE(client->DeviceThreadRuns());
}

}  // namespace
}  // namespace pw::hal::testing
