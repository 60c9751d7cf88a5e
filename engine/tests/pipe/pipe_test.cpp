// The pipe's sizes, modes and the byte stream between a writer and a reader thread.
#include "pipe/pipe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace pw::engine {
namespace {

constexpr std::int64_t MiB = 0x100000;
constexpr std::int64_t kPlenty = std::int64_t{1} << 40;
const PipeMemoryBudget kBudget{2, std::int64_t{1} << 40};

TEST(Pipe, RoundsSizesStrictlyUpToWholeBlocks) {
  struct Case { std::int64_t in, out; };
  for (const Case c : {Case{0, 4 * MiB}, Case{4 * MiB, 8 * MiB}, Case{5 * MiB, 8 * MiB}, Case{1, 4 * MiB}}) {
    EXPECT_EQ(Pipe::RoundSize(c.in), c.out) << c.in;
  }
  Pipe small(0, 0, kBudget, kPlenty);
  EXPECT_EQ(small.MinimizeAllocateSize(), 4 * MiB);
  EXPECT_EQ(small.Total(), 8 * MiB);  // a memory pipe always starts with two blocks
  EXPECT_FALSE(small.IsDiskMode());

  Pipe inverted(20 * MiB, 5 * MiB, kBudget, kPlenty);
  EXPECT_EQ(inverted.MaximumAllocateSize(), inverted.MinimizeAllocateSize());
  EXPECT_EQ(inverted.Total(), 24 * MiB);
}

TEST(Pipe, GoesToDiskWhenTheMinimumDoesNotFitTheBudget) {
  // Limit = available / divider, just below the 8 MiB minimum.
  Pipe pipe(4 * MiB, 16 * MiB, PipeMemoryBudget{2, kPlenty}, 2 * (8 * MiB - 1));
  ASSERT_TRUE(pipe.IsDiskMode());
  EXPECT_EQ(pipe.Total(), 20 * MiB);
  EXPECT_EQ(pipe.Free(), 20 * MiB);

  std::vector<std::uint8_t> in(3 * MiB), out(3 * MiB);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7);
  for (int round = 0; round < 10; ++round) {  // wraps around the end of the file
    pipe.Write(static_cast<std::uint32_t>(in.size()), in.data());
    pipe.Read(static_cast<std::uint32_t>(out.size()), out.data());
    ASSERT_EQ(in, out) << round;
  }
  EXPECT_EQ(pipe.Total(), 20 * MiB);  // a disk pipe never grows
}

TEST(Pipe, ZeroSizesAndNullEndsReturnAtOnce) {
  Pipe pipe(0, 0, kBudget, kPlenty);
  EXPECT_TRUE(pipe.Read(0, nullptr));
  pipe.WaitFree(0);
  pipe.DecreasePageCount();
  EXPECT_EQ(pipe.CurrentPageCount(), 0u);

  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  pipe.Write(4, bytes);
  pipe.Read(2, nullptr);  // discards and frees the room
  EXPECT_EQ(pipe.Data(), 2);
  EXPECT_EQ(pipe.Free(), pipe.Total() - 2);
  std::uint8_t rest[2] = {};
  pipe.Read(2, rest);
  EXPECT_EQ(rest[0], 3);
  EXPECT_EQ(rest[1], 4);
}

TEST(Pipe, FullRingMakesTheWriterWaitInsteadOfGrowing) {
  Pipe pipe(0, 0, kBudget, kPlenty);  // 8 MiB, and the maximum forbids growth
  std::vector<std::uint8_t> chunk(4 * MiB, 0xAB);
  pipe.Write(static_cast<std::uint32_t>(chunk.size()), chunk.data());
  pipe.Write(static_cast<std::uint32_t>(chunk.size()), chunk.data());
  ASSERT_EQ(pipe.Free(), 0);

  std::thread writer([&] {
    const std::uint8_t one = 0xCD;
    pipe.Write(1, &one);
  });
  pipe.Read(static_cast<std::uint32_t>(chunk.size()), nullptr);
  writer.join();
  EXPECT_EQ(pipe.Total(), 8 * MiB);
  EXPECT_EQ(pipe.Data(), 4 * MiB + 1);
}

TEST(Pipe, HighUsageFollowsSizesAndPageCap) {
  Pipe pipe(0, 0, kBudget, kPlenty);
  EXPECT_FALSE(pipe.IsHighUsage());  // no cap: sizes alone
  pipe.SetMaximumPageCount(2);
  pipe.IncreasePageCount();
  EXPECT_FALSE(pipe.IsHighUsage());
  pipe.IncreasePageCount();
  EXPECT_TRUE(pipe.IsHighUsage());
  pipe.DecreasePageCount();
  EXPECT_FALSE(pipe.IsHighUsage());

  std::vector<std::uint8_t> chunk(4 * MiB + 1);
  pipe.Write(static_cast<std::uint32_t>(chunk.size()), chunk.data());
  EXPECT_TRUE(pipe.IsHighUsage());  // free + growable room is below the minimum
  EXPECT_TRUE(pipe.IsBufferFull(4 * MiB));
}

// A pipe that deadlocks must fail the test, not hang the suite.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          if (done_.get_future().wait_for(limit) == std::future_status::timeout) {
            std::fprintf(stderr, "watchdog: the pipe made no progress for %lld s\n",
                         static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    done_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> done_;
  std::thread thread_;
};

TEST(Pipe, StreamsEveryByteInOrderWhileItGrows) {
  const Watchdog watchdog(std::chrono::seconds(240));
  Pipe pipe(0, 24 * MiB, kBudget, kPlenty);
  constexpr std::int64_t kTotal = 96 * MiB;
  const auto byte_at = [](std::int64_t i) { return static_cast<std::uint8_t>((i * 131) ^ (i >> 13)); };

  std::thread writer([&] {
    std::mt19937 random(1);
    std::vector<std::uint8_t> buffer(4 * MiB);
    for (std::int64_t sent = 0; sent < kTotal;) {
      const auto n = std::min<std::int64_t>(kTotal - sent, 1 + random() % (4 * MiB));
      for (std::int64_t i = 0; i < n; ++i) buffer[i] = byte_at(sent + i);
      pipe.Write(static_cast<std::uint32_t>(n), buffer.data());
      sent += n;
    }
  });
  std::mt19937 random(2);
  std::vector<std::uint8_t> buffer(4 * MiB);
  std::int64_t bad = -1;
  for (std::int64_t got = 0; got < kTotal;) {
    const auto n = std::min<std::int64_t>(kTotal - got, 1 + random() % (4 * MiB));
    pipe.Read(static_cast<std::uint32_t>(n), buffer.data());
    for (std::int64_t i = 0; i < n && bad < 0; ++i) {
      if (buffer[i] != byte_at(got + i)) bad = got + i;
    }
    got += n;
  }
  writer.join();
  EXPECT_EQ(bad, -1);
  EXPECT_LE(pipe.Total(), pipe.MaximumAllocateSize());  // 24 MiB rounds up to 28 MiB
  EXPECT_EQ(pipe.Data(), 0);
}

// The reader hands each block it leaves back to the pipe and the writer takes
// one when it enters a block: the stream must stay whole through every hand-over,
// also when the writer works behind the reader in the reader's own block.
TEST(Pipe, KeepsTheStreamWholeWhileBlocksChangeHands) {
  Pipe pipe(0, 0, kBudget, kPlenty);  // two blocks, no growth
  std::int64_t written = 0, read = 0;
  const auto byte_at = [](std::int64_t i) { return static_cast<std::uint8_t>((i * 37) ^ (i >> 11)); };
  const auto write = [&](std::int64_t n) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) bytes[i] = byte_at(written + i);
    pipe.Write(static_cast<std::uint32_t>(n), bytes.data());
    written += n;
  };
  const auto read_and_check = [&](std::int64_t n) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    pipe.Read(static_cast<std::uint32_t>(n), bytes.data());
    for (std::int64_t i = 0; i < n; ++i) {
      if (bytes[i] != byte_at(read + i)) return read + i;
    }
    read += n;
    return std::int64_t{-1};
  };
  const std::int64_t steps[][2] = {{6 * MiB, 5 * MiB}, {5 * MiB, 1 * MiB}, {2 * MiB, 7 * MiB},
                                   {8 * MiB, 8 * MiB}, {3 * MiB + 7, 2 * MiB}, {1, 1 * MiB + 8}};
  for (const auto& step : steps) {
    write(step[0]);
    ASSERT_EQ(read_and_check(step[1]), -1) << "after " << written << " bytes written";
  }
  EXPECT_EQ(pipe.Data(), written - read);
  EXPECT_EQ(pipe.Total(), 8 * MiB);
}

TEST(Pipe, EnlargeGrowsAlsoBehindUnreadData) {
  Pipe pipe(0, 0, kBudget, kPlenty);
  std::vector<std::uint8_t> chunk(4 * MiB);
  pipe.Write(static_cast<std::uint32_t>(chunk.size()), chunk.data());
  pipe.Write(static_cast<std::uint32_t>(chunk.size()), chunk.data());
  pipe.Read(1, nullptr);  // writer sits at the reader's block, behind its unread data
  EXPECT_TRUE(pipe.Enlarge());
  EXPECT_EQ(pipe.Total(), 12 * MiB);
  EXPECT_EQ(pipe.Free(), 4 * MiB + 1);
  pipe.Read(static_cast<std::uint32_t>(4 * MiB - 1), nullptr);  // reader moves to the next block
  EXPECT_TRUE(pipe.Enlarge());
  EXPECT_EQ(pipe.Total(), 16 * MiB);
  EXPECT_EQ(pipe.Free(), 12 * MiB);
}

}  // namespace
}  // namespace pw::engine
