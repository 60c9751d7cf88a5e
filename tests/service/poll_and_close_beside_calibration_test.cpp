// Another client's open, button poll and close of the running copy's scanner while root's calibration holds the device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include <sdbus-c++/sdbus-c++.h>

#include "hal/control_codes.h"
#include "hal_objects.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/variant.h"
#include "raw_hal_client.h"
#include "running_service.h"

namespace pw::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kCalibrationInProgress = 4;
constexpr std::uint32_t kCalibrationComplete = 5;

long long Milliseconds(Clock::duration time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
}

// Code 24 as a calibrating client asks it: the state, or nothing when the call failed.
std::optional<std::uint32_t> CalibrationState(hal::IKELHAL& object) {
  com::VARIANT in;
  com::VARIANT out;
  com::VariantInit(&in);
  com::VariantInit(&out);
  in.vt = com::VT_UI4;
  in.ulVal = 0;
  out.vt = com::VT_UI4;
  out.ulVal = 0;
  com::Bstr text;
  const com::HRESULT hr =
      object.Control(hal::KELHAL_CC_GET_CALIBRATION_STATUS, nullptr, text.Put(), &in, &out);
  const std::uint32_t state = out.ulVal;
  com::VariantClear(&out);
  if (hr != com::S_OK) return std::nullopt;
  return state;
}

// What another client met: a new object, code 35, code 14, a button poll and
// code 15 through a connection of its own, each answer and how long it took.
struct OtherClient {
  std::int32_t created = -1;
  std::int32_t opened = -1;
  std::int32_t polled = -1;
  std::u16string buttons;
  std::int32_t closed = -1;
  Clock::duration open_time{};
  Clock::duration poll_time{};
  Clock::duration close_time{};
  std::string bus_failure;  // the bus gave up waiting for an answer

  void Run() {
    try {
      RawHalClient client;
      const auto [hr, path] = client.CreateInstance();
      created = hr;
      if (created != com::S_OK) return;
      auto start = Clock::now();
      opened = client.Connect(path);
      open_time = Clock::now() - start;
      if (opened != com::S_OK) return;
      start = Clock::now();
      polled = client.Control(path, hal::KELHAL_CC_POLL_BUTTONS, {}, {}, nullptr, nullptr, &buttons);
      poll_time = Clock::now() - start;
      start = Clock::now();
      closed = client.Control(path, hal::KELHAL_CC_CLOSE_SCANNER);
      close_time = Clock::now() - start;
    } catch (const sdbus::Error& error) {
      bus_failure = error.getName() + ": " + error.getMessage();
    }
  }
};

class PollAndCloseBesideCalibrationTest : public RunningServiceTest {
 protected:
  // Whether a read of the device waits on the simulator's hold now.
  bool ReadHeld() { return SimulatorStatus().find(" held=1") != std::string::npos; }
};

// Root calibrates; the pass holds the engine's device lock from its first
// status read to its last, and the simulator holds that first read until the
// test lets it go. Meanwhile another client opens, polls the buttons and closes.
// The poll once waited for the device lock to set the buttons up and answered
// "cannot connect"; the close waited for the pass to end before it would even
// decide not to unload the engine. Both waited on the copy's one service
// thread, so that root's status queries waited as long.
TEST_F(PollAndCloseBesideCalibrationTest, AnotherClientIsAnsweredAtOnceWhileThePassHoldsTheDevice) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  const auto root = NewObject();
  ASSERT_TRUE(root);
  ASSERT_EQ(Connect(*root), com::S_OK);
  ASSERT_EQ(Lock(*root), com::S_OK);
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("fault hold opcode=0x28 type=0x6D"));
  ASSERT_EQ(Send(*root, hal::KELHAL_CC_START_CALIBRATION), com::S_OK);
  ASSERT_TRUE(WaitUntil([&] { return ReadHeld(); }, kDeadline)) << "the calibration pass read no step status";

  OtherClient other;
  std::atomic<bool> other_done = false;
  std::jthread other_thread([&] {
    other.Run();
    other_done = true;
  });
  // Root goes on asking how its calibration goes, as its client does.
  Clock::duration slowest_status{};
  std::uint32_t not_in_progress = 0;
  const auto ask = [&] {
    const auto start = Clock::now();
    const std::optional<std::uint32_t> state = CalibrationState(*root);
    slowest_status = std::max(slowest_status, Clock::now() - start);
    if (state != kCalibrationInProgress) ++not_in_progress;
  };
  while (!other_done) {
    ask();
    std::this_thread::sleep_for(200ms);
  }
  other_thread.join();
  ask();
  // Everything above was answered while the pass still waited on the device.
  const bool held_throughout = ReadHeld();

  RecordProperty("other_open_ms", std::to_string(Milliseconds(other.open_time)));
  RecordProperty("other_poll_ms", std::to_string(Milliseconds(other.poll_time)));
  RecordProperty("other_close_ms", std::to_string(Milliseconds(other.close_time)));
  RecordProperty("root_slowest_status_ms", std::to_string(Milliseconds(slowest_status)));
  std::printf("beside the held pass: the other client's open took %lld ms, its poll %lld ms, its close %lld ms; "
              "root's slowest code 24 %lld ms\n",
              Milliseconds(other.open_time), Milliseconds(other.poll_time), Milliseconds(other.close_time),
              Milliseconds(slowest_status));

  EXPECT_EQ(other.bus_failure, "");
  EXPECT_EQ(other.created, com::S_OK);
  EXPECT_EQ(other.opened, com::S_OK);
  EXPECT_EQ(other.polled, com::S_OK) << "the poll waited for the pass's device lock";
  if (other.polled == com::S_OK) {
    EXPECT_NE(other.buttons.find(u"<Buttons>"), std::u16string::npos) << "no buttons document";
    // The report's sequence comes with every answer (an <Event>); a press is a <Button>.
    EXPECT_EQ(other.buttons.find(u"<Button "), std::u16string::npos) << "a press reported beside the calibration";
  }
  EXPECT_EQ(other.closed, com::S_OK);
  EXPECT_EQ(not_in_progress, 0u) << "root's code 24 failed or did not answer \"in progress\" during the pass";
  EXPECT_TRUE(held_throughout) << "the other client's calls or root's code 24 waited for the pass to end";

  ASSERT_NO_FATAL_FAILURE(SendToSimulator("release"));
  std::optional<std::uint32_t> state;
  ASSERT_TRUE(WaitUntil([&] {
    state = CalibrationState(*root);
    return state != kCalibrationInProgress;
  }, kDeadline)) << "the calibration did not end once its read went on";
  EXPECT_EQ(state, kCalibrationComplete);
  EXPECT_EQ(Unlock(*root), com::S_OK);
  EXPECT_EQ(Send(*root, hal::KELHAL_CC_CLOSE_SCANNER), com::S_OK);
  EXPECT_EQ(CopyOnBus(), service_->pid());
}

// Root closes its scanner mid-calibration: the close waits for the calibration
// to end, as it must while the pass is inside the engine, but the copy serves
// every other client meanwhile. It once waited without serving them, so that
// another client's calls waited for the whole calibration.
TEST_F(PollAndCloseBesideCalibrationTest, ACloseMidCalibrationLeavesOtherClientsServed) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  RawHalClient root;
  const auto [created, path] = root.CreateInstance();
  ASSERT_EQ(created, com::S_OK);
  ASSERT_EQ(root.Connect(path), com::S_OK);
  ASSERT_EQ(root.Lock(path, 1000), com::S_OK);
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("fault hold opcode=0x28 type=0x6D"));
  ASSERT_EQ(root.Control(path, hal::KELHAL_CC_START_CALIBRATION), com::S_OK);
  ASSERT_TRUE(WaitUntil([&] { return ReadHeld(); }, kDeadline)) << "the calibration pass read no step status";
  std::int32_t closed = -1;
  std::string close_failure;
  std::atomic<bool> closing = false;
  std::jthread close_thread([&] {
    try {
      closing = true;
      closed = root.Control(path, hal::KELHAL_CC_CLOSE_SCANNER);
    } catch (const sdbus::Error& error) {
      close_failure = error.getName() + ": " + error.getMessage();
    }
  });
  while (!closing) std::this_thread::yield();

  // The copy shares its thread fairly between connections: after the first of
  // these rounds root's close is under way, and the others come while it waits.
  constexpr std::uint32_t kRounds = 5;
  std::string bus_failure;
  std::uint32_t answered = 0;
  try {
    const hal::bus::WireVariant pid = Ui4(static_cast<std::uint32_t>(::getpid()));
    for (std::uint32_t round = 0; round < kRounds; ++round) {
      RawHalClient other;
      const auto [other_created, other_path] = other.CreateInstance();
      if (other_created == com::S_OK &&
          other.Control(other_path, hal::KELHAL_CC_SET_PROCESS_ID, {}, {}, nullptr, &pid) == com::S_OK) {
        ++answered;
      }
    }
  } catch (const sdbus::Error& error) {
    bus_failure = error.getName() + ": " + error.getMessage();
  }
  const bool held_throughout = ReadHeld();
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("release"));
  close_thread.join();
  EXPECT_EQ(close_failure, "");
  EXPECT_EQ(closed, com::S_OK);
  EXPECT_EQ(bus_failure, "") << "another client waited for root's close, and that for the calibration";
  EXPECT_EQ(answered, kRounds);
  EXPECT_TRUE(held_throughout) << "another client was answered only once the pass had ended";
  // Root's close ends with the calibration: the scanner is free again.
  RawHalClient next;
  const auto [next_created, next_path] = next.CreateInstance();
  ASSERT_EQ(next_created, com::S_OK);
  ASSERT_EQ(next.Connect(next_path), com::S_OK);
  EXPECT_EQ(next.Lock(next_path, 20000), com::S_OK);
  EXPECT_EQ(CopyOnBus(), service_->pid());
}

}  // namespace
}  // namespace pw::testing
