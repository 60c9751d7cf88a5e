// The button interrupt pipe: nothing pressed, a press, cancelling a pending read, a gone device.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "sim_transport_fixture.h"

namespace pw::engine::testing {
namespace {

using TransportButtonsTest = SimTransportTest;
using Report = std::array<std::uint8_t, kButtonReportSize>;

constexpr Report kNothing{};

TEST_F(TransportButtonsTest, NoPressAnswersZerosAndAPressIsReportedOnce) {
  Report report;
  for (int i = 0; i < 3; ++i) {
    report.fill(0xEE);
    ASSERT_TRUE(io().GetButtonStatus(report.data())) << io().error();
    EXPECT_EQ(report, kNothing);
  }
  ASSERT_TRUE(server().PressButton(3));
  bool seen = false;
  for (int poll = 0; poll < 500 && !seen; ++poll) {  // generous: a report comes at the next poll
    ASSERT_TRUE(io().GetButtonStatus(report.data())) << io().error();
    seen = report != kNothing;
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(report[0] & 0x80, 0x80);
  EXPECT_EQ(report[1], 3);
  ASSERT_TRUE(io().GetButtonStatus(report.data()));
  EXPECT_EQ(report, kNothing);
}

TEST_F(TransportButtonsTest, TerminatingCancelsThePendingReadWhilePolling) {
  std::atomic<bool> stop{false};
  std::atomic<int> polls{0};
  std::thread poller([&] {
    Report report;
    while (!stop) {
      io().GetButtonStatus(report.data());
      ++polls;
    }
  });
  while (polls < 3) std::this_thread::yield();
  io().TerminateDevice();
  stop = true;
  poller.join();
  // The path is kept: the next poll starts a new read.
  Report report;
  EXPECT_TRUE(io().GetButtonStatus(report.data())) << io().error();
}

TEST_F(TransportButtonsTest, GoneDeviceFails) {
  Report report;
  ASSERT_TRUE(io().GetButtonStatus(report.data()));
  server().Unplug();
  bool failed = false;
  for (int poll = 0; poll < 3 && !failed; ++poll) failed = !io().GetButtonStatus(report.data());
  EXPECT_TRUE(failed);
  EXPECT_EQ(report, kNothing);
}

}  // namespace
}  // namespace pw::engine::testing
