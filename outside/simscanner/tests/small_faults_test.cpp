// Small faults of the simulated scanner: flash direction changes, a client that never takes its bytes, daemon arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "sim_fixture.h"
#include "testing/child_process.h"

namespace pw::simscanner::testing {
namespace {

using pw::testing::ChildProcess;
using namespace std::chrono_literals;

constexpr std::uint8_t kFlashRead = 0x6B;
constexpr std::uint8_t kFlashWrite = 0x86;

using SimSmallFaults = SimTest;

TEST_F(SimSmallFaults, FlashReadRightAfterAWriteReadsItBack) {
  const std::vector<std::uint8_t> written = {1, 2, 3, 4, 5, 6, 7, 8};
  Ok(SendBlock(kFlashWrite, 0, 8), 0, written);
  EXPECT_EQ(Ok(ReadBlock(kFlashRead, 0x0A0D, 8), 8), written);
  // And a write right after a read starts at the beginning again.
  Ok(SendBlock(kFlashWrite, 0, 4), 0, {9, 9, 9, 9});
  EXPECT_EQ(Ok(ReadBlock(kFlashRead, 0x0A0D, 8), 8), (std::vector<std::uint8_t>{9, 9, 9, 9, 5, 6, 7, 8}));
}

TEST_F(SimSmallFaults, ClientThatNeverTakesItsBytesBlocksNobody) {
  // This client asks for a read larger than any socket buffer and never takes the reply.
  auto greedy = WireClient::Connect(server().options().serial);
  ASSERT_TRUE(greedy);
  constexpr std::uint32_t kLarge = 4 * 1024 * 1024;
  const auto block = ReadBlock(0x00, 0x0A0D, kLarge);
  auto sent = greedy->Call(wire::Op::BulkWrite, std::vector<std::uint8_t>(block.begin(), block.end()), 30000);
  ASSERT_TRUE(sent && sent->header.status == 0);
  wire::FrameHeader header{};
  header.magic = wire::kMagic;
  header.op = static_cast<std::uint16_t>(wire::Op::BulkRead);
  header.arg0 = kLarge;
  header.arg1 = 30000;
  ASSERT_TRUE(greedy->SendRaw(&header, sizeof header));
  // Its reply has begun (the device has handed over the bytes) before the other client starts.
  pollfd reply{greedy->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&reply, 1, 30000), 1);

  // Another client still gets through, within a bounded time (no hang if it does not).
  timeval limit{10, 0};
  ASSERT_EQ(::setsockopt(client().fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Ok(InquiryBlock(36), 36).size(), 36u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

std::string DaemonProgram() { return pw::testing::BuildOutput("outside/simscanner/pw5150-simd"); }

TEST(SimDaemonArguments, BadArgumentsStartNoDaemon) {
  const std::vector<std::vector<std::string>> cases = {
      {"--serial", "SIMA01", "--send", ""},
      {"--serial", "SIMA02", "--warmup", "-1"},
      {"--serial", "SIMA03", "--warmup", "4294967295"},
      {"--serial", "SIMA04", "--warmup", "2x"},
      {"--serial", "a#b"},
      {"--serial", ""},
      {"--serial", "../x"},
  };
  for (const auto& args : cases) {
    ChildProcess daemon = ChildProcess::Spawn(DaemonProgram(), args);
    // A daemon that started would serve until killed: the wait would run out.
    EXPECT_EQ(daemon.Wait(30s), 2) << args[1] << " " << args.back();
  }
}

}  // namespace
}  // namespace pw::simscanner::testing
