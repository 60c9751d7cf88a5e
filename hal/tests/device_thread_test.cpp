// The own scanner's events, device thread and button signals, and a client scanner's event relay, over the fake LLD.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <future>
#include <string>

#include "buttons_document.h"
#include "platform/registry/registry.h"
#include "platform/own_folder.h"
#include "platform/root.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/wait.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "button_signals.h"
#include "testing/child_process.h"
#include "testing/login_seat.h"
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

// The press goes to the application of the account at the scanner's seat:
// each ordinary account's application keeps its set in its own folder of its
// runtime folder; root's (the service's own account's) the shared set, which
// hears the press when nobody is at the seat or root is.
class SeatTest : public DeviceThreadTest {
 protected:
  static constexpr uid_t kAccountA = 65534;
  static constexpr uid_t kAccountB = 65533;

  void SetUp() override {
    DeviceThreadTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    const std::filesystem::path root = std::getenv("PW5150_ROOT");
    for (const std::filesystem::path& folder : {root.parent_path(), root}) {
      std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    }
    ASSERT_NO_THROW(pw::testing::MakeRuntimeFolder(kAccountA));
    ASSERT_NO_THROW(pw::testing::MakeRuntimeFolder(kAccountB));
  }

  // An application of `uid` in a process of its own, with its set made in
  // its own namespace. Told to look (Look), it ends with 100 + the
  // semaphore's count when its SIMPLEX channel and configure event were set,
  // 4 when no channel was set.
  struct AccountApplication {
    std::optional<pw::testing::ChildProcess> process;
    platform::UniqueFd go;
    int Look() {
      if (!process || ::write(go.get(), "x", 1) != 1) return -1;
      return process->Wait(std::chrono::seconds(30)).value_or(-1);
    }
  };
  AccountApplication StartApplication(uid_t uid) {
    int ready[2];
    int go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    platform::UniqueFd ready_read(ready[0]), ready_write(ready[1]), go_read(go[0]);
    AccountApplication application;
    application.go = platform::UniqueFd(go[1]);
    const std::u16string own_name = u"Local\\{EC335E72-56AF-41C6-A11B-047425325AF3}!" + holder_.friendly_name + u"!";
    application.process.emplace(pw::testing::ChildProcess::Fork([&]() -> int {
      ready_read.reset();
      application.go.reset();
      if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) return 2;
      const sync::EventOptions auto_reset{sync::ResetMode::Auto, false, sync::SignalRights::OwnerOnly};
      sync::NamedEvent configure = sync::NamedEvent::Create(own_name + u"Configure", auto_reset);
      sync::NamedSemaphore mux = sync::NamedSemaphore::Create(
          own_name + u"CHANNELMUX", sync::SemaphoreOptions{0, 0x7FFFFFFF, sync::SignalRights::OwnerOnly});
      sync::NamedEvent simplex = sync::NamedEvent::Create(own_name + u"SIMPLEX:CHANNELID!1", auto_reset);
      sync::NamedEvent duplex = sync::NamedEvent::Create(own_name + u"DUPLEX:CHANNELID!0", auto_reset);
      if (!configure || !mux || !simplex || !duplex || ::write(ready_write.get(), "x", 1) != 1) return 3;
      char c = 0;
      if (::read(go_read.get(), &c, 1) != 1) return 6;
      const sync::Waitable* channels[] = {&simplex, &duplex};
      if (sync::WaitForMultipleObjects(channels, false, 0) != win::WAIT_OBJECT_0) return 4;
      if (sync::WaitForSingleObject(configure, 0) != win::WAIT_OBJECT_0) return 5;
      int count = 0;
      while (sync::WaitForSingleObject(mux, 0) == win::WAIT_OBJECT_0) ++count;
      return 100 + count;
    }));
    ready_write.reset();
    char c = 0;
    EXPECT_EQ(::read(ready_read.get(), &c, 1), 1) << "account " << uid << " could not make its objects";
    return application;
  }

  // One long SIMPLEX press of function 3, as the device thread signals it.
  bool Press(std::string* report = nullptr) {
    return SignalButtonPress(holder_.friendly_name, PressedChannel::Simplex, true, 3, report);
  }
};

TEST_F(SeatTest, ThePressGoesToTheApplicationOfTheAccountAtTheSeat) {
  struct SeatCase {
    const char* what;
    std::optional<uid_t> active;  // ACTIVE_UID
    const char* session;          // ACTIVE; nullptr: none
    bool a_waits, b_waits;
    int a_ends, b_ends;  // 103: got the press whole; 4: got nothing
    bool root_gets;
    const char* report;  // what the event log says; empty for nothing
  };
  const SeatCase cases[] = {
      {"A at the seat", kAccountA, "2", true, true, 103, 4, false, ""},
      {"A at the seat in a session without audit", kAccountA, "c1", true, true, 103, 4, false, ""},
      {"B at the seat", kAccountB, "2", true, true, 4, 103, false, ""},
      {"nobody at the seat", std::nullopt, nullptr, true, true, 4, 4, true, ""},
      // An account that is named without a session is nobody at the seat.
      {"A named without a session", kAccountA, nullptr, true, true, 4, 4, true, ""},
      {"root at the seat", uid_t{0}, "2", true, true, 4, 4, true, ""},
      // B keeping a set alive neither takes A's press nor silences it; root's
      // set does not stand in for A's, whose sheets lie in the feeder.
      {"A at the seat without its application", kAccountA, "2", false, true, 0, 4, false,
       "the button-scan application of the account at the scanner's seat (uid 65534) does not wait for it"},
  };
  for (const SeatCase& c : cases) {
    SCOPED_TRACE(c.what);
    pw::testing::WriteSeatFile(c.session ? std::optional<std::string>(c.session) : std::nullopt, c.active);
    AppSignals root(holder_.friendly_name);
    ASSERT_TRUE(root.mux);
    AccountApplication a = c.a_waits ? StartApplication(kAccountA) : AccountApplication{};
    AccountApplication b = c.b_waits ? StartApplication(kAccountB) : AccountApplication{};
    std::string report;
    EXPECT_EQ(Press(&report), c.a_ends == 103 || c.b_ends == 103 || c.root_gets);
    if (c.a_waits) {
      EXPECT_EQ(a.Look(), c.a_ends);
    }
    if (c.b_waits) {
      EXPECT_EQ(b.Look(), c.b_ends);
    }
    EXPECT_EQ(sync::WaitForSingleObject(root.simplex, 0) == win::WAIT_OBJECT_0, c.root_gets);
    EXPECT_EQ(root.MuxCount(), c.root_gets ? 3 : 0);
    if (*c.report == '\0') {
      EXPECT_EQ(report, "");
    } else {
      EXPECT_NE(report.find(c.report), std::string::npos) << report;
    }
  }
}

// The press's way to the active account's objects opens nothing of any other
// account and lists no folder: thousands of other accounts' runtime folders
// cost it nothing, and another account's folder under the active account's
// name is refused and named.
TEST_F(SeatTest, OtherAccountsFoldersAreNeitherListedNorOpened) {
  const std::filesystem::path users = platform::RuntimeFolder(kAccountA).parent_path();
  constexpr uid_t kFlood = 70000;
  for (uid_t uid = kFlood; uid < kFlood + 3000; ++uid) {
    const std::filesystem::path own = users / std::to_string(uid) / "pw5150";
    std::filesystem::create_directories(own);
  }
  pw::testing::SetActiveSeat(kAccountA);
  AccountApplication a = StartApplication(kAccountA);
  platform::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(watch.valid());
  ASSERT_GE(::inotify_add_watch(watch.get(), users.c_str(), IN_OPEN | IN_ACCESS), 0);
  ASSERT_GE(::inotify_add_watch(watch.get(), platform::EnsureAreaFolder(platform::Area::Objects).c_str(), IN_ACCESS), 0);
  EXPECT_TRUE(Press());
  EXPECT_EQ(a.Look(), 103);
  alignas(inotify_event) char events[64 * 1024];
  const ssize_t got = ::read(watch.get(), events, sizeof events);
  std::vector<std::string> looked_at;
  for (ssize_t at = 0; at < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    const std::string name = event->len > 0 ? event->name : "";
    if ((event->mask & IN_ACCESS) != 0) looked_at.push_back("listed: " + (name.empty() ? "a watched folder" : name));
    if ((event->mask & IN_OPEN) != 0 && !name.empty() && name != std::to_string(kAccountA)) {
      looked_at.push_back("opened: " + name);
    }
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  EXPECT_TRUE(looked_at.empty()) << looked_at.front() << " and " << looked_at.size() - 1 << " more";

  // B's folder under A's name: A's application there is nobody's.
  std::filesystem::remove_all(users / std::to_string(kAccountA));
  std::filesystem::create_directory(users / std::to_string(kAccountA));
  ASSERT_EQ(::chown((users / std::to_string(kAccountA)).c_str(), kAccountB, kAccountB), 0);
  std::string report;
  EXPECT_FALSE(Press(&report));
  EXPECT_NE(report.find("belongs to the account 65533, not to the account 65534"), std::string::npos) << report;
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
