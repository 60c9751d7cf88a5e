// Enlarge with the writer behind unread data of its own block: the pipe grows and every byte keeps its order.
#include "pipe/pipe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace pw::engine {
namespace {

constexpr std::int64_t MiB = 0x100000;
constexpr std::int64_t kPlenty = std::int64_t{1} << 40;
const PipeMemoryBudget kBudget{2, std::int64_t{1} << 40};

// Bytes that say where in the stream they stand.
std::vector<std::uint8_t> Stream(std::uint64_t from, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((from + i) * 7 + ((from + i) >> 11));
  return bytes;
}

TEST(PipeEnlarge, GrowsBehindUnreadDataInOrder) {
  Pipe pipe(0, 0, kBudget, kPlenty);  // two blocks, no growth by Write
  std::uint64_t written = 0, read = 0;
  const auto write = [&](std::size_t size) {
    const auto bytes = Stream(written, size);
    ASSERT_TRUE(pipe.Write(static_cast<std::uint32_t>(size), bytes.data()));
    written += size;
  };
  const auto check = [&](std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    ASSERT_TRUE(pipe.Read(static_cast<std::uint32_t>(size), bytes.data()));
    ASSERT_EQ(bytes, Stream(read, size)) << "at " << read;
    read += size;
  };
  write(3 * MiB);
  write(3 * MiB);
  check(3 * MiB);
  write(2 * MiB);  // wraps: the writer is now behind the reader in the first block
  constexpr std::size_t kMore = 3 * MiB + MiB / 2;
  ASSERT_TRUE(pipe.IsBufferFull(kMore));
  for (int round = 0; round < 4; ++round) {
    while (pipe.IsBufferFull(kMore)) ASSERT_TRUE(pipe.Enlarge()) << round;
    write(kMore);
    check(MiB);
  }
  check(static_cast<std::size_t>(written - read));
  EXPECT_EQ(pipe.Data(), 0);
}

// The writer grows the pipe whenever it is full while the reader drains it:
// the stream arrives whole and in order.
TEST(PipeEnlarge, GrowingWhileTheReaderRuns) {
  Pipe pipe(0, 0, kBudget, kPlenty);
  constexpr std::size_t kPiece = 1536 * 1024 + 37;
  constexpr int kPieces = 40;
  std::thread reader([&] {
    std::vector<std::uint8_t> bytes(kPiece / 3);
    std::uint64_t at = 0;
    while (at < kPiece * kPieces) {
      const std::size_t size = std::min<std::uint64_t>(bytes.size(), kPiece * kPieces - at);
      ASSERT_TRUE(pipe.Read(static_cast<std::uint32_t>(size), bytes.data()));
      bytes.resize(size);
      ASSERT_EQ(bytes, Stream(at, size)) << "at " << at;
      at += size;
      if (at % 5 == 0) std::this_thread::yield();
    }
  });
  for (int i = 0; i < kPieces; ++i) {
    if (i % 3 == 0) {
      while (pipe.IsBufferFull(kPiece) && pipe.Enlarge()) {
      }
    }
    const auto bytes = Stream(std::uint64_t{kPiece} * i, kPiece);
    ASSERT_TRUE(pipe.Write(static_cast<std::uint32_t>(kPiece), bytes.data()));
  }
  reader.join();
}

}  // namespace
}  // namespace pw::engine
