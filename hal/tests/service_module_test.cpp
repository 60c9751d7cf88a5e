// The service module: coclass bodies, client registry, button-polling switch and the dead-client sweep.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "console_session.h"
#include "hal_bus_server.h"
#include "message_loop.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "recording_log.h"
#include "support/log/log_holder.h"
#include "lld_interface.h"
#include "platform/dylib/search_path.h"
#include "scanner_coclass.h"
#include "scanner_fixture.h"
#include "service_module.h"

namespace pw::hal::service {
namespace {

using testing::kDevicePath;
using testing::Var;

// The id of a process that has ended and been reaped.
std::uint32_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return static_cast<std::uint32_t>(child);
}

class ServiceModuleTest : public testing::ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    ASSERT_TRUE(dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER}));
    InstanceConfiguration configuration;
    configuration.symbolic_name = kDevicePath;
    module_ = std::make_unique<CKELHALServiceModuleT>(configuration);
    own_ = std::make_unique<CKELHALScanner>(module_.get(), kDevicePath, u"libPW5150LD.so", u"", true);
    module_->SetOwnScanner(own_.get());
  }
  void TearDown() override {
    module_->SetOwnScanner(nullptr);
    ScannerTest::TearDown();
  }

  HRESULT Code(ScannerCoclass& coclass, std::int32_t code, std::uint32_t pid) {
    Var in(com::VT_UI4, pid);
    Var out;
    com::Bstr text;
    return coclass.Control(code, nullptr, text.Put(), &in, &out);
  }
  // Connects and locks as this process, then names `pid` as the client (as a
  // client that has since ended would have).
  void ConnectAndLock(ScannerCoclass& coclass, std::uint32_t pid) {
    const auto self = static_cast<std::uint32_t>(::getpid());
    ASSERT_EQ(Code(coclass, 35, self), com::S_OK);
    ASSERT_EQ(Code(coclass, 14, 0), com::S_OK);
    com::LONG status = -1;
    ASSERT_EQ(coclass.LockScanner(static_cast<com::LONG>(self), &status, 1000), com::S_OK);
    ASSERT_EQ(Code(coclass, 35, pid), com::S_OK);
  }

  std::unique_ptr<CKELHALServiceModuleT> module_;
  std::unique_ptr<CKELHALScanner> own_;
};

TEST_F(ServiceModuleTest, TheSweepReleasesADeadClientsObjectLockAndRegistration) {
  const std::uint32_t dead = DeadPid();
  ScannerCoclass gone(*module_);
  ScannerCoclass never_connected(*module_);  // client pid 0: never swept
  ScannerCoclass alive(*module_);
  // Registered (code 33 sweeps first) while its process still ran, then gone.
  ConnectAndLock(gone, static_cast<std::uint32_t>(::getpid()));
  ASSERT_EQ(Code(gone, 33, dead), com::S_OK);
  ASSERT_EQ(Code(gone, 35, dead), com::S_OK);
  ASSERT_EQ(Code(alive, 35, static_cast<std::uint32_t>(::getpid())), com::S_OK);
  EXPECT_FALSE(own_->ButtonPollingEnabled());
  ASSERT_EQ(module_->ScannerCount(), 3u);

  module_->SweepDeadClients();
  EXPECT_EQ(module_->ScannerCount(), 2u);
  EXPECT_EQ(gone.Holder().Scanner(), nullptr);
  EXPECT_NE(never_connected.Holder().Scanner(), nullptr);
  EXPECT_NE(alive.Holder().Scanner(), nullptr);
  EXPECT_EQ(Lld().CountOf(LLD_CC_UNLOCK_SCANNER), 1u);
  EXPECT_EQ(Lld().lock_holder, nullptr);
  EXPECT_TRUE(own_->ButtonPollingEnabled());
  // Later calls on the swept instance touch nothing.
  const std::size_t calls = Lld().calls.size();
  com::LONG status = 0;
  EXPECT_EQ(gone.LockScanner(1, &status, 0), com::E_FAIL);
  EXPECT_EQ(gone.UnlockScanner(&status), com::E_FAIL);
  EXPECT_EQ(Code(gone, 4, 0), com::E_FAIL);
  EXPECT_EQ(gone.Read(nullptr, nullptr, 1), com::E_FAIL);
  EXPECT_EQ(Lld().calls.size(), calls);
}

TEST_F(ServiceModuleTest, ALockOrCode14OfAnyClientSweepsFirst) {
  ScannerCoclass gone(*module_);
  ScannerCoclass other(*module_);
  ConnectAndLock(gone, DeadPid());
  ASSERT_EQ(Code(other, 35, static_cast<std::uint32_t>(::getpid())), com::S_OK);
  // Code 14 with Value bits is not code 14 for the sweep.
  Code(other, 14 | 0x100, 0);
  EXPECT_EQ(module_->ScannerCount(), 2u);
  ASSERT_EQ(Code(other, 14, 0), com::S_OK);
  EXPECT_EQ(module_->ScannerCount(), 1u);
  com::LONG status = -1;
  EXPECT_EQ(other.LockScanner(::getpid(), &status, 1000), com::S_OK);
}

TEST_F(ServiceModuleTest, ASweepWaitsForACallThatIsInsideTheObject) {
  ScannerCoclass gone(*module_);
  ConnectAndLock(gone, DeadPid());
  std::weak_ptr<CKELHALScanner> watch = gone.Holder().Scanner();
  {
    const auto inside = gone.Holder().Scanner();  // what a call holds while it runs
    module_->SweepDeadClients();
    EXPECT_EQ(module_->ScannerCount(), 0u);
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(inside->IsLocked());
  }
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Lld().lock_holder, nullptr);
}

TEST_F(ServiceModuleTest, RegistrationsFollowCodes33And34AndTheConsoleSession) {
  const auto pid = static_cast<std::uint32_t>(::getpid());
  ScannerCoclass first(*module_);
  ScannerCoclass second(*module_);
  ASSERT_EQ(Code(first, 33, pid), com::S_OK);
  ASSERT_EQ(Code(first, 33, pid), com::S_OK);
  EXPECT_FALSE(own_->ButtonPollingEnabled());
  ASSERT_EQ(Code(first, 34, 0), com::S_OK);
  EXPECT_TRUE(own_->ButtonPollingEnabled());
  EXPECT_FALSE(module_->IsRegisteredClient(first.Holder().Scanner().get()));

  // Two from one session: polling stays off until both are gone.
  ASSERT_EQ(Code(first, 33, pid), com::S_OK);
  ASSERT_EQ(Code(second, 33, pid), com::S_OK);
  ASSERT_EQ(Code(first, 34, 0), com::S_OK);
  EXPECT_FALSE(own_->ButtonPollingEnabled());
  // A console switch to another session switches polling on; the old registration stays.
  SetActiveConsoleSessionForTesting(testing::kSession + 1);
  module_->NotifyAllLLDs(1);
  EXPECT_TRUE(own_->ButtonPollingEnabled());
  EXPECT_TRUE(module_->IsRegisteredClient(second.Holder().Scanner().get()));
  SetActiveConsoleSessionForTesting(testing::kSession);
  module_->NotifyAllLLDs(1);
  EXPECT_FALSE(own_->ButtonPollingEnabled());
}

TEST_F(ServiceModuleTest, ReleasingTheInstanceTakesItsObjectOffTheListAndUnregistersIt) {
  {
    ScannerCoclass client(*module_);
    ASSERT_EQ(Code(client, 33, static_cast<std::uint32_t>(::getpid())), com::S_OK);
    EXPECT_FALSE(own_->ButtonPollingEnabled());
  }
  EXPECT_EQ(module_->ScannerCount(), 0u);
  EXPECT_TRUE(own_->ButtonPollingEnabled());
}

// Runs the service thread's loop until `until` returns (on another thread).
void RunLoopUntil(CKELHALServiceModuleT& module, const std::function<void()>& until) {
  HalBusServer server(module, platform::sync::ThreadMessageQueue::Current());
  const auto stop = platform::sync::NamedEvent::Create(std::u16string_view(), platform::sync::EventOptions{
                                                                                  platform::sync::ResetMode::Auto});
  std::thread stopper([&stop, &until] {
    until();
    stop.Set();
  });
  RunMessageLoop(module, server, stop, false);
  stopper.join();
}

TEST_F(ServiceModuleTest, TheIdleTickAloneSweepsADeadClient) {
  ScannerCoclass gone(*module_);
  const std::uint32_t dead = DeadPid();
  ConnectAndLock(gone, dead);
  ASSERT_NE(Lld().lock_holder, nullptr);
  // Nothing but the loop's idle tick (2000 ms without calls) runs a sweep here;
  // the loop ends once a sweep has asked after the client (and finished it).
  std::promise<void> asked;
  bool told = false;
  module_->SetProcessProbe([&asked, &told, dead](std::uint32_t pid) {
    if (pid != dead) return true;
    if (!told) asked.set_value();
    told = true;
    return false;
  });
  auto swept = asked.get_future();
  // A hang guard far past the tick, also on a machine whose cores are all busy.
  RunLoopUntil(*module_, [&swept] { swept.wait_for(std::chrono::seconds(60)); });
  ASSERT_TRUE(told) << "no sweep ran";
  EXPECT_EQ(module_->ScannerCount(), 0u);
  EXPECT_EQ(Lld().lock_holder, nullptr);
  EXPECT_EQ(Lld().CountOf(LLD_CC_CLOSE_DEVICE), 1u);
}

// Calls queued together for the service thread waited for the loop's idle
// tick (2000 ms without calls): the tick comes only when the loop waited that
// long with nothing queued, so none may come between work being posted and
// its running. Counted by the sweep each tick makes, asking after a client.
TEST_F(ServiceModuleTest, WorkPostedTogetherRunsWithoutWaitingForTheIdleTick) {
  ScannerCoclass client(*module_);
  ConnectAndLock(client, static_cast<std::uint32_t>(::getpid()));
  std::atomic<int> ticks = 0;
  module_->SetProcessProbe([&ticks](std::uint32_t /*pid*/) {
    ++ticks;
    return true;
  });
  const auto loop = platform::sync::ThreadMessageQueue::Current();
  constexpr int kWork = 40;
  int ran = 0;
  int ticks_when_posted = -1;
  int ticks_when_ran = -1;
  std::promise<void> all_ran;
  auto finished = all_ran.get_future();
  RunLoopUntil(*module_, [&] {
    for (int i = 0; i < kWork; ++i) {
      loop.Post([&] {
        if (++ran < kWork) return;
        ticks_when_ran = ticks;
        all_ran.set_value();
      });
    }
    ticks_when_posted = ticks;
    // A hang guard far past the tick, also on a machine whose cores are all busy.
    finished.wait_for(std::chrono::seconds(60));
  });
  ASSERT_EQ(ran, kWork);
  // Fewer when this thread was held up so long after posting that the work ran and a tick followed.
  EXPECT_LE(ticks_when_ran, ticks_when_posted);
}

TEST_F(ServiceModuleTest, TheModuleAndItsLoopTraceTheirCalls) {
  support::testing::RecordingHolder log;
  support::ModuleLogHolder().Set(log.log);
  support::LookupFeatureFlag("CKELHALServiceModuleT")->store(support::kLogInfo);
  {
    CKELHALServiceModuleT module(InstanceConfiguration{});
    RunLoopUntil(module, [] {});
  }
  support::ModuleLogHolder().Set(nullptr);
  const auto texts = log.log->Texts();
  for (const char* line : {"CKELHALServiceModuleT::CTOR Entered.", "CKELHALServiceModuleT::RunMessageLoop Entered.",
                           "CKELHALServiceModuleT::RunMessageLoop Exited.", "CKELHALServiceModuleT::~CTOR Exited."}) {
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(line)), 1) << line;
  }
}

}  // namespace
}  // namespace pw::hal::service
