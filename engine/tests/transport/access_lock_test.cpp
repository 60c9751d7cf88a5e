// The device access lock between threads of one process and between processes.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sync/kept_object.h"
#include "platform/sync/named_event.h"
#include "platform/win_error.h"
#include "sim_transport_fixture.h"
#include "testing/child_process.h"

namespace pw::engine::testing {
namespace {

using TransportAccessLockTest = SimTransportTest;

// One byte at a time between a parent and its forked child.
class Signal {
 public:
  Signal() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Signal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Post() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }
  // Generous: only a failure runs into it.
  bool Await(int timeout_ms = 60000) {
    pollfd p{fds_[0], POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) != 1) return false;
    char c = 0;
    return ::read(fds_[0], &c, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Whether another holder (a handle of its own, as another process has) could take the lock now.
bool OthersCanTake(const DeviceRecord& record) {
  platform::sync::EventOptions options;
  options.reset = platform::sync::ResetMode::Auto;
  options.initially_set = true;
  options.lock_like = true;
  platform::sync::NamedEvent event = platform::sync::NamedEvent::Create(record.LockNameText(), options);
  if (event.Wait(0) != win::WAIT_OBJECT_0) return false;
  event.Set();
  return true;
}

TEST_F(TransportAccessLockTest, NameIsThePrefixAndTheLettersAndDigitsOfThePath) {
  EXPECT_EQ(IoObject::GetLockName("\\\\?\\usb#vid_f0e5&pid_5150#AB-9#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"),
            "Global\\CVDrv2006ACCESSusbvidf0e5pid5150AB96bdd1fc6810f11d0bec708002be2092f");
}

TEST_F(TransportAccessLockTest, BracketHoldsTheLockAgainstOthersUntilItEnds) {
  EXPECT_TRUE(OthersCanTake(record()));
  ASSERT_TRUE(io().IoLockStart());
  EXPECT_TRUE(io().lock_held());
  EXPECT_FALSE(OthersCanTake(record()));
  EXPECT_TRUE(io().TestUnitReady()) << "the holder's own exchanges go through";
  ASSERT_TRUE(io().IoLockStart()) << "a bracket inside the holder's own nests";
  EXPECT_TRUE(io().IoLockEnd());
  EXPECT_FALSE(OthersCanTake(record())) << "the outer bracket still holds";
  EXPECT_TRUE(io().IoLockEnd());
  EXPECT_FALSE(io().lock_held());
  EXPECT_TRUE(OthersCanTake(record()));
  EXPECT_TRUE(io().IoLockEnd()) << "ending twice is harmless";
  EXPECT_TRUE(OthersCanTake(record()));
}

TEST_F(TransportAccessLockTest, SecondThreadWaitsForTheFirstsBracket) {
  ASSERT_TRUE(io().IoLockStart());
  std::atomic<bool> first_done{false};
  std::atomic<bool> overlapped{false};
  std::thread second([&] {
    if (io().IoLockStart()) {
      overlapped = !first_done.load();
      io().TestUnitReady();
      io().IoLockEnd();
    } else {
      overlapped = true;
    }
  });
  EXPECT_TRUE(io().TestUnitReady());
  first_done = true;
  io().IoLockEnd();
  second.join();
  EXPECT_FALSE(overlapped);
}

TEST_F(TransportAccessLockTest, ForeignBracketDuringAJobFailsAndReleasesNothing) {
  std::thread job([&] {
    io().PrepareReadImage();
    EXPECT_TRUE(io().IoLockStart());
  });
  job.join();
  ASSERT_TRUE(io().job_holds_lock());

  std::thread other([&] {
    EXPECT_FALSE(io().IoLockStart());
    EXPECT_EQ(io().error(), kErrorDeviceBusy);
    io().IoLockEnd();
  });
  other.join();
  EXPECT_TRUE(io().job_holds_lock());
  EXPECT_FALSE(OthersCanTake(record()));

  // The job's I/O thread exchanges under the job's hold without waiting for it.
  std::thread io_thread([&] { EXPECT_TRUE(io().TestUnitReady()) << io().error(); });
  io_thread.join();

  io().FinishReadImage();  // the job's end, from whichever thread ends it
  EXPECT_FALSE(io().lock_held());
  EXPECT_TRUE(OthersCanTake(record()));
}

TEST_F(TransportAccessLockTest, JobThreadEndsItsHoldWithIoLockEnd) {
  ASSERT_TRUE(io().PrepareReadImage());
  ASSERT_TRUE(io().IoLockStart());
  EXPECT_TRUE(io().job_holds_lock());
  EXPECT_TRUE(io().TestUnitReady());
  io().IoLockEnd();
  EXPECT_FALSE(io().lock_held());
  io().FinishReadImage();
  // A later bracket is an ordinary one again.
  ASSERT_TRUE(io().IoLockStart());
  EXPECT_FALSE(io().job_holds_lock());
  io().IoLockEnd();
}

TEST_F(TransportAccessLockTest, ExchangesOfTwoThreadsNeverInterleave) {
  constexpr int kRounds = 150;
  std::atomic<int> failures{0};
  const auto worker = [&](bool inquiry) {
    std::vector<std::uint8_t> buffer(160);
    for (int i = 0; i < kRounds; ++i) {
      const bool ok = inquiry ? io().Inquiry(buffer.data(), 160)
                              : io().Read(buffer.data(), kNvmDataSize, data_type::kNvmData, 0);
      if (!ok) ++failures;
      if (inquiry && ok && std::memcmp(buffer.data() + 8, "MARLOWE ", 8) != 0) ++failures;
      if (!inquiry && ok && std::memcmp(buffer.data() + 46, kSerial, sizeof "TRANSPORT1") != 0) ++failures;
    }
  };
  std::thread a(worker, true);
  std::thread b(worker, false);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(TransportAccessLockTest, AnotherProcessHoldingTheLockMakesBracketsFailWithBusy) {
  Signal locked, release;
  const DeviceRecord device = record();
  // The simulated scanner's threads have settled: none serves at the fork.
  ASSERT_TRUE(pw::testing::WaitForOtherThreadsToSleep(std::chrono::seconds(10)));
  auto child = pw::testing::ChildProcess::Fork([&] {
    CUsbIO other;
    if (!other.InitializeDevice(device) || !other.IoLockStart()) return 1;
    locked.Post();
    if (!release.Await()) return 2;
    other.IoLockEnd();
    return 0;
  });
  ASSERT_TRUE(locked.Await());
  EXPECT_FALSE(io().IoLockStart());
  EXPECT_EQ(io().error(), kErrorDeviceBusy);
  io().IoLockEnd();
  EXPECT_FALSE(io().TestUnitReady()) << "an exchange outside a bracket waits for the lock too";
  EXPECT_EQ(io().error(), kErrorDeviceBusy);

  release.Post();
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0);
  ASSERT_TRUE(io().IoLockStart());
  EXPECT_TRUE(io().TestUnitReady());
  io().IoLockEnd();
}

TEST_F(TransportAccessLockTest, AHolderThatDiesGivesTheLockBack) {
  Signal locked;
  const DeviceRecord device = record();
  // The simulated scanner's threads have settled: none serves at the fork.
  ASSERT_TRUE(pw::testing::WaitForOtherThreadsToSleep(std::chrono::seconds(10)));
  auto child = pw::testing::ChildProcess::Fork([&] {
    CUsbIO other;
    if (!other.InitializeDevice(device) || !other.IoLockStart()) return 1;
    locked.Post();
    for (;;) ::pause();
  });
  ASSERT_TRUE(locked.Await());
  EXPECT_FALSE(OthersCanTake(record()));
  child.Kill();
  child.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(io().IoLockStart()) << io().error();
  EXPECT_TRUE(io().TestUnitReady());
  io().IoLockEnd();
}

// A set manual-reset event under the access lock's name (root's kept lock
// rewritten) once let two scans exchange with one scanner at once: the engine
// neither makes nor opens it as its lock, and the device does not open until
// the set-up makes the lock anew.
TEST_F(TransportAccessLockTest, AnEventThatIsNoLockUnderTheNameIsNeverTakenForTheLock) {
  io().TerminateDevice();
  std::string remade;
  const platform::sync::EventOptions set_manual{platform::sync::ResetMode::Manual, true};
  ASSERT_TRUE(platform::sync::MakeKeptObject(record().LockNameText(), set_manual, remade));
  {
    CUsbIO other;
    EXPECT_FALSE(other.InitializeDevice(record()));
    EXPECT_EQ(other.error(), kErrorTransport);
  }
  platform::sync::EventOptions lock{platform::sync::ResetMode::Auto, true};
  lock.lock_like = true;
  ASSERT_TRUE(platform::sync::MakeKeptObject(record().LockNameText(), lock, remade));
  EXPECT_EQ(remade, "it is no lock");
  CUsbIO other;
  ASSERT_TRUE(other.InitializeDevice(record())) << other.error();
  ASSERT_TRUE(other.IoLockStart());
  EXPECT_FALSE(OthersCanTake(record()));
  other.IoLockEnd();
  EXPECT_TRUE(OthersCanTake(record()));
}

}  // namespace
}  // namespace pw::engine::testing
