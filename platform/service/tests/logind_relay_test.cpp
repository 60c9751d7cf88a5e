// The logind relay against a real dbus-daemon and a fake logind: which controls reach the handler, and when none do.
#include "platform/service/logind_relay.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fake_logind.h"
#include "testing/private_dbus_daemon.h"

namespace pw::platform::service {
namespace {

using testing::FakeLogind;
using namespace std::chrono_literals;

// One control as the handler saw it. The device is not kept, only whether every device was empty.
struct Seen {
  std::uint32_t control;
  std::uint32_t event_type;
  bool operator==(const Seen&) const = default;
};

// Lets gtest print Seen values in failed comparisons.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "(" << seen.control << ", " << seen.event_type << ")";
}

// What the relay handed the service, and on which thread.
class Recorder {
 public:
  // Each call appends under lock_ and wakes WaitFor; it answers 0 to every control.
  ControlHandler Handler() {
    return [this](std::uint32_t control, std::uint32_t event_type, const std::u16string& device) {
      std::lock_guard lock(lock_);
      seen_.push_back({control, event_type});
      threads_.push_back(std::this_thread::get_id());
      // This stays true only while every device so far was empty; one non-empty device makes it
      // false for good.
      devices_empty_ = devices_empty_ && device.empty();
      changed_.notify_all();
      return 0u;
    };
  }

  // Everything seen once at least `count` controls came, or at the deadline.
  std::vector<Seen> WaitFor(std::size_t count) {
    std::unique_lock lock(lock_);
    // Returns a copy that may hold fewer than count entries after 10 s, or more if extra controls
    // came. Callers compare the whole vector, so both cases show up. With count 0 it returns at
    // once.
    changed_.wait_for(lock, 10s, [&] { return seen_.size() >= count; });
    return seen_;
  }

  // Returns false if any control came on not_this or any came with a device.
  bool AllOn(std::thread::id not_this) {
    std::lock_guard lock(lock_);
    for (const auto id : threads_) {
      if (id == not_this) return false;
    }
    return devices_empty_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  std::vector<std::thread::id> threads_;
  bool devices_empty_ = true;
};

class LogindRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own dbus-daemon under PW5150_ROOT. The relay finds it through
    // PW5150_BUS_ADDRESS, which ReportsABusItCannotReach points elsewhere.
    bus_.emplace(std::filesystem::path(std::getenv("PW5150_ROOT")) / "dbus");
    ASSERT_EQ(::setenv("PW5150_BUS_ADDRESS", bus_->address().c_str(), 1), 0);
  }

  std::unique_ptr<LogindRelay> StartRelay() {
    std::string error;
    auto relay = LogindRelay::Start(recorder_.Handler(), error);
    // This uses EXPECT rather than ASSERT because ASSERT cannot return a value here; callers check
    // the pointer themselves.
    EXPECT_TRUE(relay) << error;
    return relay;
  }

  // The time the relay takes to go.
  static std::chrono::steady_clock::duration Destroy(std::unique_ptr<LogindRelay>& relay) {
    const auto start = std::chrono::steady_clock::now();
    // Times only the relay's destructor, where a relay waiting on a dead bus would stall.
    relay.reset();
    return std::chrono::steady_clock::now() - start;
  }

  // Held in an optional so SetUp can start the daemon after the fixture is built.
  std::optional<pw::testing::PrivateDbusDaemon> bus_;
  Recorder recorder_;
};

constexpr Seen kSuspend{kControlPowerEvent, kPowerSuspend};
constexpr Seen kResume{kControlPowerEvent, kPowerResumeAutomatic};
constexpr Seen kConsoleConnect{kControlSessionChange, kSessionConsoleConnect};
constexpr Seen kConsoleDisconnect{kControlSessionChange, kSessionConsoleDisconnect};
constexpr Seen kRemoteConnect{kControlSessionChange, kSessionRemoteConnect};
constexpr Seen kRemoteDisconnect{kControlSessionChange, kSessionRemoteDisconnect};
constexpr Seen kLogon{kControlSessionChange, kSessionLogon};
constexpr Seen kLogoff{kControlSessionChange, kSessionLogoff};
constexpr Seen kLock{kControlSessionChange, kSessionLock};
constexpr Seen kUnlock{kControlSessionChange, kSessionUnlock};

// what names the step in failure messages. expected is what this step adds, empty when it must
// send nothing.
struct Step {
  const char* what;
  std::function<void(FakeLogind&)> act;
  std::vector<Seen> expected;
};

// Each step's controls must follow the earlier ones exactly: a step that
// should send nothing and does shows up as a stray control in the next one.
void RunSteps(FakeLogind& logind, Recorder& recorder, const std::vector<Step>& steps) {
  std::vector<Seen> expected;
  for (const Step& step : steps) {
    step.act(logind);
    expected.insert(expected.end(), step.expected.begin(), step.expected.end());
    // expected holds every control so far: after "suspend" and "resume" it is {kSuspend, kResume},
    // and WaitFor(2) waits for the second.
    const auto seen = recorder.WaitFor(expected.size());
    // ASSERT_EQ leaves only RunSteps, so the test's later checks still run after a failed step.
    ASSERT_EQ(seen, expected) << "after: " << step.what;
  }
}

TEST_F(LogindRelayTest, PassesLogindNewsOnAsControls) {
  // c1 holds the console and r1 is remote from the start, before the relay exists.
  FakeLogind logind(bus_->address(), {{"c1", false}, {"r1", true}}, "c1");
  auto relay = StartRelay();
  ASSERT_TRUE(relay);

  // Steps that expect nothing ("a second resume", "same console again") are checked by the step
  // after them. Remote sessions give remote connect and disconnect where local ones give logon and
  // logoff, and a console switch gives disconnect before connect.
  RunSteps(
      logind, recorder_,
      {
          {"suspend", [](FakeLogind& l) { l.PrepareForSleep(true); }, {kSuspend}},
          {"resume", [](FakeLogind& l) { l.PrepareForSleep(false); }, {kResume}},
          {"a second resume", [](FakeLogind& l) { l.PrepareForSleep(false); }, {}},
          {"suspend again", [](FakeLogind& l) { l.PrepareForSleep(true); }, {kSuspend}},
          {"resume again", [](FakeLogind& l) { l.PrepareForSleep(false); }, {kResume}},
          {"remote logon", [](FakeLogind& l) { l.AddSession("r2", true); }, {kRemoteConnect}},
          {"local logon", [](FakeLogind& l) { l.AddSession("c2", false); }, {kLogon}},
          {"console switch", [](FakeLogind& l) { l.SetActive("c2"); }, {kConsoleDisconnect, kConsoleConnect}},
          {"same console again", [](FakeLogind& l) { l.SetActive("c2"); }, {}},
          {"console left empty", [](FakeLogind& l) { l.SetActive(""); }, {kConsoleDisconnect}},
          {"console taken", [](FakeLogind& l) { l.SetActive("c1"); }, {kConsoleConnect}},
          {"lock", [](FakeLogind& l) { l.Lock("c1"); }, {kLock}},
          {"unlock", [](FakeLogind& l) { l.Unlock("c1"); }, {kUnlock}},
          {"remote session known at start leaves", [](FakeLogind& l) { l.RemoveSession("r1"); }, {kRemoteDisconnect}},
          {"remote session seen arriving leaves", [](FakeLogind& l) { l.RemoveSession("r2"); }, {kRemoteDisconnect}},
          {"local logoff", [](FakeLogind& l) { l.RemoveSession("c2"); }, {kLogoff}},
      });
  // Like the Windows control dispatcher, the relay calls from its own thread.
  EXPECT_TRUE(recorder_.AllOn(std::this_thread::get_id()));
}

// The impostor never requests org.freedesktop.login1. So its signals, sent on logind's own paths
// and interfaces, must all be dropped.
TEST_F(LogindRelayTest, IgnoresSignalsFromAClientThatDoesNotOwnTheLogindName) {
  FakeLogind logind(bus_->address(), {{"c1", false}}, "c1");
  auto relay = StartRelay();
  ASSERT_TRUE(relay);

  auto impostor = sdbus::createSessionBusConnectionWithAddress(bus_->address());
  auto manager = sdbus::createObject(*impostor, "/org/freedesktop/login1");
  manager->registerSignal("PrepareForSleep").onInterface("org.freedesktop.login1.Manager").withParameters<bool>();
  manager->registerSignal("SessionRemoved")
      .onInterface("org.freedesktop.login1.Manager")
      .withParameters<std::string, sdbus::ObjectPath>();
  manager->finishRegistration();
  auto session = sdbus::createObject(*impostor, FakeLogind::SessionPath("c1"));
  session->registerSignal("Lock").onInterface("org.freedesktop.login1.Session");
  session->finishRegistration();
  manager->emitSignal("PrepareForSleep").onInterface("org.freedesktop.login1.Manager").withArguments(true);
  manager->emitSignal("SessionRemoved")
      .onInterface("org.freedesktop.login1.Manager")
      .withArguments(std::string("c1"), sdbus::ObjectPath(FakeLogind::SessionPath("c1")));
  session->emitSignal("Lock").onInterface("org.freedesktop.login1.Session");
  // A call to the bus returns after the bus has passed on what this client sent before it.
  std::string bus_id;
  sdbus::createProxy(*impostor, "org.freedesktop.DBus", "/org/freedesktop/DBus")
      ->callMethod("GetId")
      .onInterface("org.freedesktop.DBus")
      .storeResultsTo(bus_id);

  // The real Unlock follows the impostor's signals through the bus. Had any been taken, it would
  // sit before kUnlock in what WaitFor(1) returns.
  logind.Unlock("c1");
  EXPECT_EQ(recorder_.WaitFor(1), (std::vector<Seen>{kUnlock}));
}

TEST_F(LogindRelayTest, FollowsALogindThatComesAfterTheRelay) {
  auto relay = StartRelay();
  ASSERT_TRUE(relay);
  // logind appears only after the relay has started.
  FakeLogind logind(bus_->address(), {{"c1", false}, {"r1", true}}, "c1");

  // The relay reads logind's sessions before it takes logind's next signal,
  // so once the lock is through it knows r1 is remote.
  RunSteps(logind, recorder_,
           {
               {"lock", [](FakeLogind& l) { l.Lock("c1"); }, {kLock}},
               {"remote session known when logind came leaves",
                [](FakeLogind& l) { l.RemoveSession("r1"); },
                {kRemoteDisconnect}},
               {"console switch", [](FakeLogind& l) { l.SetActive("c2"); }, {kConsoleDisconnect, kConsoleConnect}},
               {"suspend", [](FakeLogind& l) { l.PrepareForSleep(true); }, {kSuspend}},
           });
}

TEST_F(LogindRelayTest, GoesPromptlyWithoutLogind) {
  auto relay = StartRelay();
  ASSERT_TRUE(relay);
  // With no logind on the bus, the relay must still leave within 5 s. WaitFor(0) returns at once
  // and shows nothing was sent.
  EXPECT_LT(Destroy(relay), 5s);
  EXPECT_TRUE(recorder_.WaitFor(0).empty());
}

TEST_F(LogindRelayTest, GoesPromptlyAfterTheBusWent) {
  // Held in an optional so the fake can be destroyed after the bus dies but before the relay.
  std::optional<FakeLogind> logind(std::in_place, bus_->address(), std::map<std::string, bool>{{"c1", false}}, "c1");
  auto relay = StartRelay();
  ASSERT_TRUE(relay);
  logind->Lock("c1");
  // One lock coming through shows the relay was listening before the bus goes.
  ASSERT_EQ(recorder_.WaitFor(1).size(), 1u);

  // Killing the daemon hangs up every connection. The fake's Serve ends on the hangup or bus
  // error, so its destructor can still join.
  bus_->Kill();
  logind.reset();
  EXPECT_LT(Destroy(relay), 5s);
}

TEST_F(LogindRelayTest, ReportsABusItCannotReach) {
  // A socket path nothing created, so connecting fails.
  const std::string missing = "unix:path=" + (std::filesystem::path(std::getenv("PW5150_ROOT")) / "none").string();
  ASSERT_EQ(::setenv("PW5150_BUS_ADDRESS", missing.c_str(), 1), 0);
  std::string error;
  EXPECT_FALSE(LogindRelay::Start(recorder_.Handler(), error));
  // The phrase may appear anywhere in error, so extra detail around it does not matter.
  EXPECT_NE(error.find("cannot listen on the bus"), std::string::npos) << error;
}

}  // namespace
}  // namespace pw::platform::service
