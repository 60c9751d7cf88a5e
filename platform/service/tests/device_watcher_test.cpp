// Device arrival and removal of simulated scanners installed in the test's registry.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device_installer.h"
#include "fake_simulator.h"
#include "platform/service/device_watcher.h"
#include "platform/stillimage/device_file.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "simscanner/sim_server.h"

namespace pw::platform::service {
namespace {

struct Event {
  std::uint32_t type;
  std::string path;
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& event, std::ostream* out) {
  *out << (event.type == kDeviceArrival ? "arrival " : event.type == kDeviceRemoveComplete ? "removal " : "other ")
       << event.path;
}

// Records what the watcher hands its control handler.
class EventLog {
 public:
  ControlHandler Handler() {
    return [this](std::uint32_t control, std::uint32_t type, const std::u16string& path) {
      std::lock_guard lock(mutex_);
      if (control != kControlDeviceEvent) {
        ++foreign_controls_;
      } else {
        events_.push_back({type, platform::Utf16ToUtf8(path).value_or("?")});
      }
      changed_.notify_all();
      return 0u;
    };
  }

  // Waits (with a generous deadline, for slow machines) until `count` events came.
  std::vector<Event> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() >= count; });
    EXPECT_EQ(foreign_controls_, 0);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  int foreign_controls_ = 0;
};

std::string Install(const std::string& serial) {
  devinstall::InstallRequest request;
  request.backend = stillimage::Backend::Simulator;
  request.address.serial = serial;
  const devinstall::InstallResult result = devinstall::Install(request);
  EXPECT_EQ(result.error, win::ERROR_SUCCESS) << result.message;
  return result.path;
}

std::unique_ptr<simscanner::SimServer> Serve(const std::string& serial) {
  simscanner::DeviceOptions options;
  options.serial = serial;
  return std::make_unique<simscanner::SimServer>(options);
}

Event Arrival(const std::string& path) { return {kDeviceArrival, path}; }
Event Removal(const std::string& path) { return {kDeviceRemoveComplete, path}; }

TEST(DeviceWatcherTest, UnplugAndReplugOfADevicePresentAtStart) {
  const std::string path = Install("SIMW01");
  auto server = Serve("SIMW01");
  EventLog log;
  DeviceWatcher watcher(log.Handler());

  // Present at start: the first thing heard is the unplug, not an arrival.
  server->Unplug();
  EXPECT_EQ(log.WaitFor(1), (std::vector{Removal(path)}));
  server->Replug();
  EXPECT_EQ(log.WaitFor(2), (std::vector{Removal(path), Arrival(path)}));
}

TEST(DeviceWatcherTest, EachDeviceReportsWithItsOwnPath) {
  const std::string first = Install("SIMW01");
  const std::string second = Install("SIMW02");
  ASSERT_NE(first, second);
  auto first_server = Serve("SIMW01");
  EventLog log;
  DeviceWatcher watcher(log.Handler());

  auto second_server = Serve("SIMW02");
  EXPECT_EQ(log.WaitFor(1), (std::vector{Arrival(second)}));
  first_server->Unplug();
  EXPECT_EQ(log.WaitFor(2), (std::vector{Arrival(second), Removal(first)}));
  second_server->Unplug();
  EXPECT_EQ(log.WaitFor(3), (std::vector{Arrival(second), Removal(first), Removal(second)}));
}

TEST(DeviceWatcherTest, ServerThatGoesAwayAndANewOne) {
  const std::string path = Install("SIMW01");
  auto server = Serve("SIMW01");
  EventLog log;
  DeviceWatcher watcher(log.Handler());

  server.reset();
  EXPECT_EQ(log.WaitFor(1), (std::vector{Removal(path)}));
  server = Serve("SIMW01");
  EXPECT_EQ(log.WaitFor(2), (std::vector{Removal(path), Arrival(path)}));
}

TEST(DeviceWatcherTest, InstallingAndRemovingWhileRunning) {
  auto server = Serve("SIMW01");
  EventLog log;
  DeviceWatcher watcher(log.Handler());

  // Attached all along, but followed only once installed; uninstalling it is its removal.
  const std::string path = Install("SIMW01");
  EXPECT_EQ(log.WaitFor(1), (std::vector{Arrival(path)}));
  devinstall::RemoveRequest request;
  request.path = path;
  const devinstall::RemoveResult removed = devinstall::Remove(request);
  ASSERT_EQ(removed.error, win::ERROR_SUCCESS) << removed.message;
  EXPECT_EQ(log.WaitFor(2), (std::vector{Arrival(path), Removal(path)}));

  // Installed again while unplugged: nothing until it is plugged back.
  server->Unplug();
  const std::string again = Install("SIMW01");
  server->Replug();
  EXPECT_EQ(log.WaitFor(3), (std::vector{Arrival(path), Removal(path), Arrival(again)}));
}

TEST(DeviceWatcherTest, ADeviceThatFailsItsGreetingHasNotArrived) {
  const std::string path = Install("SIMW01");
  const std::string other = Install("SIMW02");
  // Something listens where the device should be, but cannot greet.
  stillimage::testing::FakeSimulator fake(stillimage::wire::SocketPath("SIMW01"),
                                          stillimage::testing::MakeDeviceInfo(0xF0E5, 0x5150, 0x0100, u"SIMW01"),
                                          [](const stillimage::testing::Request&) { return stillimage::testing::Reply(); });
  fake.hello_status = win::ERROR_GEN_FAILURE;
  EventLog log;
  DeviceWatcher watcher(log.Handler());

  // Another device's arrival shows that looks went on meanwhile.
  auto other_server = Serve("SIMW02");
  EXPECT_EQ(log.WaitFor(1), (std::vector{Arrival(other)}));
  fake.hello_status = win::ERROR_SUCCESS;
  EXPECT_EQ(log.WaitFor(2), (std::vector{Arrival(other), Arrival(path)}));
}

TEST(DeviceWatcherTest, LookingLeavesADeviceInUseAlone) {
  const std::string path = Install("SIMW01");
  const std::string other = Install("SIMW02");
  auto server = Serve("SIMW01");
  std::unique_ptr<stillimage::DeviceFile> file;
  ASSERT_EQ(stillimage::OpenDeviceFile(path, file), win::ERROR_SUCCESS);
  // A button wait pending and a command half done while the watcher looks.
  stillimage::InterruptReport report{};
  std::uint32_t interrupt_error = 1;
  std::thread buttons([&] { interrupt_error = file->ReadInterrupt(report, stillimage::kWaitForever); });
  const std::vector<std::uint8_t> inquiry = {0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0};
  std::size_t moved = 0;
  ASSERT_EQ(file->Write(inquiry, moved), win::ERROR_SUCCESS);

  EventLog log;
  DeviceWatcher watcher(log.Handler());
  // Events of another device prove that looks went on meanwhile.
  auto other_server = Serve("SIMW02");
  ASSERT_EQ(log.WaitFor(1).size(), 1u);
  other_server.reset();
  ASSERT_EQ(log.WaitFor(2).size(), 2u);

  std::vector<std::uint8_t> data(36);
  EXPECT_EQ(file->Read(data, moved), win::ERROR_SUCCESS);
  EXPECT_EQ(moved, 36u);
  std::vector<std::uint8_t> status(1, 0xFF);
  EXPECT_EQ(file->Read(status, moved), win::ERROR_SUCCESS);
  EXPECT_EQ(status[0], 0);
  ASSERT_TRUE(server->PressButton(2));
  buttons.join();
  EXPECT_EQ(interrupt_error, win::ERROR_SUCCESS);
  EXPECT_EQ(report[1], 2);
  EXPECT_EQ(log.WaitFor(2), (std::vector{Arrival(other), Removal(other)}));
}

TEST(DeviceWatcherTest, DestroyedPromptlyWhileLooking) {
  // Several devices keep the watcher's looks busy: it is destroyed in the middle
  // of one (or between two) and must neither hang nor call the handler later.
  std::vector<std::unique_ptr<simscanner::SimServer>> servers;
  for (int n = 0; n < 6; ++n) {
    const std::string serial = "SIMW0" + std::to_string(n);
    Install(serial);
    if (n % 2 == 0) servers.push_back(Serve(serial));
  }
  auto log = std::make_unique<EventLog>();
  for (int round = 0; round < 20; ++round) {
    DeviceWatcher watcher(log->Handler());
    if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(round * 20));
  }
  EXPECT_TRUE(log->WaitFor(0).empty());
}

}  // namespace
}  // namespace pw::platform::service
