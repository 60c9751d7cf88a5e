// Several processes share one simulated device: in-process server with forked
// clients, and the daemon with its control socket.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/win_error.h"
#include "sim_fixture.h"
#include "simscanner/control.h"
#include "simscanner/page_image.h"
#include "testing/child_process.h"

namespace pw::simscanner::testing {
namespace {

using pw::testing::ChildProcess;
using pw::testing::StartGate;
using namespace std::chrono_literals;

// A whole simplex sheet from a client of its own; 0 when every line is as expected.
int ScanOneSheet(const std::string& serial, std::uint32_t sheet) {
  auto client = WireClient::Connect(serial);
  if (!client) return 10;
  WindowSpec spec;
  spec.pixels = 800;
  spec.lines = 300;
  const auto window = WindowData(spec);
  if (client->Command(SetWindowBlock(79), 0, window).status != 0) return 11;
  client->Command(SendBlock(0xA0, 0, 1), 0, {1});
  for (int i = 0; i < 10 && client->Command(ReadBlock(0xA0, 0x0A0D, 1), 1).data != std::vector<std::uint8_t>{1}; ++i) {
  }
  if (client->Command(SimpleBlock(0x1B)).status != 0) return 12;
  const CommandResult page = client->Command(ReadBlock(0x00, 0x0A0D, 300 * 800), 300 * 800);
  if (page.status != 0) return 13;
  LineFormat f;
  f.pixels = 800;
  for (std::uint32_t line = 0; line < 300; ++line) {
    if (std::memcmp(page.data.data() + line * 800, ExpectedLine(f, sheet, Side::Front, line).data(), 800) != 0) {
      return 14;
    }
  }
  return client->Command(SimpleBlock(0x17)).status == 0 ? 0 : 15;
}

class SharingTest : public SimTest {};

TEST_F(SharingTest, AnotherProcessScansWhileThisOneWaitsForButtons) {
  const auto sheets = server().LoadSheets({SheetSpec{}, SheetSpec{}});
  // The fixture's server threads have settled: none is starting or serving when a child is forked.
  ASSERT_TRUE(pw::testing::WaitForOtherThreadsToSleep(std::chrono::seconds(10)));
  StartGate gate;
  ChildProcess scanner = ChildProcess::Fork([&] { return gate.Wait() ? ScanOneSheet("SIM0001", sheets[0]) : 19; });
  // Meanwhile another process waits on the interrupt pipe of the same device.
  ChildProcess waiter = ChildProcess::Fork([&] {
    if (!gate.Wait()) return 19;
    auto buttons = WireClient::Connect("SIM0001");
    if (!buttons) return 20;
    auto report = buttons->Call(wire::Op::InterruptRead, {}, 60000);
    return report && report->header.status == 0 && report->payload.at(1) == 2 ? 0 : 21;
  });
  gate.Open(2);
  EXPECT_EQ(scanner.Wait(120s), 0);
  server().PressButton(2);
  EXPECT_EQ(waiter.Wait(120s), 0);
  // The counters the child's sheet advanced are the device's own.
  EXPECT_EQ(server().Status().simplex_count, 1u);
  EXPECT_EQ(ScanOneSheet("SIM0001", sheets[1]), 0);
  EXPECT_EQ(server().Status().simplex_count, 2u);
}

TEST_F(SharingTest, BulkExchangesOfManyConnectionsStayWhole) {
  // Each process does one whole frame exchange at a time on its own connection; the
  // device never splits a frame between two of them.
  // The fixture's server threads have settled: none is starting or serving when a child is forked.
  ASSERT_TRUE(pw::testing::WaitForOtherThreadsToSleep(std::chrono::seconds(10)));
  StartGate gate;
  std::vector<ChildProcess> children;
  for (int c = 0; c < 3; ++c) {
    children.push_back(ChildProcess::Fork([&gate] {
      if (!gate.Wait()) return 29;
      auto client = WireClient::Connect("SIM0001");
      for (int i = 0; client && i < 200; ++i) {
        auto port = client->Call(wire::Op::PortInfo);
        if (!port || port->payload.size() != sizeof(wire::PortInfo)) return 30;
        auto hello = client->Call(wire::Op::Hello);
        if (!hello || hello->payload.size() != sizeof(wire::DeviceInfo)) return 31;
      }
      return client ? 0 : 32;
    }));
  }
  gate.Open(static_cast<int>(children.size()));
  for (auto& child : children) EXPECT_EQ(child.Wait(120s), 0);
}

std::string DaemonProgram() { return pw::testing::BuildOutput("outside/simscanner/pw5150-simd"); }

// The daemon: started as its own program, controlled from the command line.
TEST(SimDaemon, ServesProcessesAndObeysItsControlSocket) {
  const std::string daemon = DaemonProgram();
  ChildProcess process = ChildProcess::Spawn(daemon, {"--serial", "SIMD01", "--exec", "load 2 length=600"});
  std::optional<WireClient> client;
  for (int i = 0; i < 3000 && !client; ++i) {
    client = WireClient::Connect("SIMD01");
    if (!client) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(client.has_value()) << "the daemon never answered";
  const auto control = ControlSocketPath("SIMD01");
  // The socket's name is there from its bind, a moment before the daemon
  // listens on it: the daemon is ready once it answers.
  bool answers = false;
  for (int i = 0; i < 3000 && !answers; ++i) {
    try {
      answers = SendControlCommand(control, "status").rfind("error", 0) != 0;
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(10ms);
    }
  }
  ASSERT_TRUE(answers) << "the daemon's control socket never answered";

  EXPECT_EQ(SendControlCommand(control, "press duplex long"), "ok");
  auto report = client->Call(wire::Op::InterruptRead, {}, 60000);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->payload.at(0), 0xC1);
  EXPECT_EQ(report->payload.at(1), 3);

  EXPECT_EQ(ScanOneSheet("SIMD01", 1), 0);
  const std::string status = SendControlCommand(control, "status");
  EXPECT_NE(status.find("feeder=1"), std::string::npos) << status;
  EXPECT_NE(status.find("simplex=1"), std::string::npos) << status;
  EXPECT_EQ(SendControlCommand(control, "fault sideways").rfind("error", 0), 0u);

  // The same commands from the daemon's own command line.
  ChildProcess sender = ChildProcess::Spawn(daemon, {"--serial", "SIMD01", "--send", "unplug"});
  EXPECT_EQ(sender.Wait(120s), 0);
  auto port = WireClient::Connect("SIMD01")->Call(wire::Op::PortInfo);
  ASSERT_TRUE(port);
  wire::PortInfo info;
  std::memcpy(&info, port->payload.data(), sizeof info);
  EXPECT_EQ(info.connected, 0);

  EXPECT_EQ(SendControlCommand(control, "quit"), "ok");
  EXPECT_EQ(process.Wait(120s), 0);
}

}  // namespace
}  // namespace pw::simscanner::testing
