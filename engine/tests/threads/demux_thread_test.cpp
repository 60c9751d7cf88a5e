// The demultiplexer on real pipes: stripes per duplex format, sizes per side, page counts, cancel.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "job_wiring.h"
#include "packet_trace.h"
#include "pipe/pipe.h"
#include "scan/scan_job_state.h"
#include "threads/demux_splitter.h"
#include "threads/scan_threads.h"

namespace pw::engine::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// SplitBlock pairs a front offset and a rear offset with a length for each stripe. In these cases
// the layout gives the stripe (1000), the duplex format and whether the rear stripe comes first,
// and 8000 is how much was read.
TEST(SplitBlock, StripesPerFormatAndTheLastPartialStripe) {
  struct Case {
    const char* name;
    DeMuxLayout layout;
    std::uint32_t per_side;
    bool last;
    std::vector<StripePair> pairs;
  };
  // Trace of the format-3 last case: 1500 per side is one whole pair at 0/1000, then 500 front
  // bytes at 2000 padded to the stripe, so the rear starts at 3000. Format 2 puts the rear right
  // after those bytes, at 2500.
  const Case cases[] = {
      {"whole stripes", {1000, 3, false}, 2000, false, {{0, 1000, 1000}, {2000, 3000, 1000}}},
      {"format 3 pads the short front stripe", {1000, 3, false}, 1500, true, {{0, 1000, 1000}, {2000, 3000, 500}}},
      {"format 2 does not", {1000, 2, false}, 1500, true, {{0, 1000, 1000}, {2000, 2500, 500}}},
      {"format 1 never shrinks", {1000, 1, false}, 1500, true, {{0, 1000, 1000}, {2000, 2500, 500}}},
      {"rear stripe first", {1000, 3, true}, 1000, false, {{1000, 0, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<StripePair> pairs = SplitBlock(c.layout, c.per_side, 8000, c.last);
    ASSERT_EQ(pairs.size(), c.pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].front, c.pairs[i].front);
      EXPECT_EQ(pairs[i].rear, c.pairs[i].rear);
      EXPECT_EQ(pairs[i].size, c.pairs[i].size);
    }
  }
  // Nothing is taken from beyond what was read.
  EXPECT_EQ(SplitBlock({1000, 3, false}, 2000, 3000, false).size(), 1u);
}

// Wires an I/O job with duplex format 3, 8000-byte reads and 1000-byte stripes. The tests write
// into the front I/O pipe, and DeMuxThread splits it into the front and rear de_duplex pipes.
class DeMuxTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kStripe = 1000;

  void SetUp() override {
    JobLayout layout;
    layout.parameter = GrayParameter(4, 1000, 100);
    layout.duplex_format = 3;
    layout.read_block = 8000;
    layout.demux_block = kStripe;
    WireIoJob(layout);
    AddPipe(Job().pipes.front.de_duplex);
    AddPipe(Job().pipes.rear.de_duplex);
  }

  // One interleaved block of format 3: stripes of `front` and `rear`, the last
  // partial front stripe padded with 0xEE up to the stripe.
  void WriteImage(const Bytes& front, const Bytes& rear, std::uint32_t block, bool last) {
    // The block is zero beyond the stripes: the packet's dwSize counts the whole block, while
    // dwEffectiveSize counts both sides' bytes.
    Bytes data(block, 0);
    std::size_t at = 0;
    for (std::size_t i = 0; i < front.size(); i += kStripe) {
      const std::size_t n = std::min<std::size_t>(kStripe, front.size() - i);
      std::copy_n(front.begin() + i, n, data.begin() + at);
      at += n;
      // Only the last packet's short stripe is padded. With 500 bytes per side, the block holds
      // 500 front bytes, 500 of 0xEE, then 500 rear bytes: 1500 bytes of the block.
      if (last && n < kStripe) {
        std::fill_n(data.begin() + at, kStripe - n, 0xEE);
        at += kStripe - n;
      }
      std::copy_n(rear.begin() + i, n, data.begin() + at);
      at += n;
    }
    JobPacket packet = MakePacket(PacketType::kImage);
    packet.dwSize = block;
    packet.dwEffectiveSize = static_cast<std::uint32_t>(front.size() * 2);
    packet.bLastImagePacket = last ? 1 : 0;
    Write(packet, data);
  }
  void Write(const JobPacket& packet, const Bytes& data = {}) {
    Job().pipes.front.io->Write(kPacketSize, &packet);
    if (!data.empty()) Job().pipes.front.io->Write(static_cast<std::uint32_t>(data.size()), data.data());
    // The page count rises on the input pipe at each page end, and the demultiplexer moves it to
    // the front output, as the first test checks.
    if (IsType(packet, PacketType::kPageEnd)) Job().pipes.front.io->IncreasePageCount();
  }
  void WriteRelease(bool last) {
    JobPacket packet = MakePacket(PacketType::kReleaseUnit);
    packet.bLast = last ? 1 : 0;
    Write(packet);
  }
  static Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    // Values wrap modulo 256, so patterns with different seeds differ at every byte.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
  }
};

// Each side's page is its stripes joined in order, with the 0xEE padding of the short front stripe
// left out.
TEST_F(DeMuxTest, BlocksSplitIntoSidesWithHalfTheEffectiveSize) {
  const Bytes front1 = Pattern(2000, 1), rear1 = Pattern(2000, 2);
  const Bytes front2 = Pattern(500, 3), rear2 = Pattern(500, 4);  // the page ends within a stripe
  WriteImage(front1, rear1, 4000, false);
  WriteImage(front2, rear2, 8000, true);
  Write(MakePacket(PacketType::kPageEnd));
  WriteRelease(true);
  DeMuxThread(Job());

  const Drained d = Drain(*Job().pipes.front.de_duplex, Job().pipes.rear.de_duplex);
  EXPECT_EQ(d.trace, "I I* E L");
  EXPECT_EQ(d.packets[1].dwSize, 500u);  // effective 1000: 500 per side
  EXPECT_EQ(d.packets[1].dwEffectiveSize, 500u);
  Bytes front = front1, rear = rear1;
  front.insert(front.end(), front2.begin(), front2.end());
  rear.insert(rear.end(), rear2.begin(), rear2.end());
  ASSERT_EQ(d.front_pages.size(), 1u);
  EXPECT_EQ(d.front_pages[0], front);
  EXPECT_EQ(d.rear_pages[0], rear);
  EXPECT_EQ(Job().pipes.front.io->CurrentPageCount(), 0u);
  EXPECT_EQ(Job().pipes.front.de_duplex->CurrentPageCount(), 1u);
}

// Per the expected trace, the first page's image still passes although CancelRequested is set
// before the thread runs. The image after the non-last release is dropped, while page ends and
// releases pass, and both pipes end empty.
TEST_F(DeMuxTest, AfterACancelImagesAreDroppedButPacketsStillPass) {
  WriteImage(Pattern(1000, 1), Pattern(1000, 2), 2000, true);
  Write(MakePacket(PacketType::kPageEnd));
  Job().CancelRequested = true;
  WriteRelease(false);
  WriteImage(Pattern(1000, 5), Pattern(1000, 6), 2000, true);
  Write(MakePacket(PacketType::kPageEnd));
  WriteRelease(true);
  DeMuxThread(Job());

  const Drained d = Drain(*Job().pipes.front.de_duplex, Job().pipes.rear.de_duplex);
  EXPECT_EQ(d.trace, "I* E R E L");
  EXPECT_EQ(Job().pipes.front.io->Data(), 0);
  EXPECT_EQ(Job().pipes.rear.de_duplex->Data(), 0);
}

TEST_F(DeMuxTest, SeparateSidesNeverWaitForTheRearPipe) {
  // A reader of separate sides takes the whole front page first: the rear
  // page must fit in its pipe meanwhile, beyond the pipe's maximum.
  ScanJobState& job = Job();
  job.PairedSides = false;
  // Swaps the job's owned rear pipe for one whose maximum allocation is 4 MiB, keeping ownership
  // in OwnedPipes and repointing the job at the new pipe.
  for (std::unique_ptr<Pipe>& slot : job.OwnedPipes) {
    if (slot.get() != job.pipes.rear.de_duplex) continue;
    slot = std::make_unique<Pipe>(1 << 20, 1 << 20, PipeMemoryBudget{2, 1 << 30});
    job.pipes.rear.de_duplex = slot.get();
  }
  ASSERT_EQ(job.pipes.rear.de_duplex->MaximumAllocateSize(), 4 << 20);
  // 6 MiB / 4000 gives 1572 blocks, which is 6,288,000 bytes per side.
  const std::uint32_t blocks = (6 << 20) / 4000;  // 6 MiB per side, beyond the rear pipe's 4 MiB
  Bytes front, rear;
  for (std::uint32_t i = 0; i < blocks; ++i) {
    const Bytes f = Pattern(4000, static_cast<std::uint8_t>(i));
    const Bytes r = Pattern(4000, static_cast<std::uint8_t>(i + 99));
    WriteImage(f, r, 8000, i + 1 == blocks);
    front.insert(front.end(), f.begin(), f.end());
    rear.insert(rear.end(), r.begin(), r.end());
  }
  Write(MakePacket(PacketType::kPageEnd));
  WriteRelease(true);
  // The demultiplexer runs on its own thread while only the front pipe is drained. If it waited
  // for the rear pipe to empty, neither Drain nor join would return.
  std::thread demux([] { DeMuxThread(Job()); });
  const Drained d = Drain(*job.pipes.front.de_duplex);
  demux.join();
  ASSERT_EQ(d.front_pages.size(), 1u);
  EXPECT_EQ(d.front_pages[0], front);
  Bytes rear_out(rear.size());
  // The whole rear page is still held in its pipe after the thread ends.
  ASSERT_EQ(job.pipes.rear.de_duplex->Data(), static_cast<std::int64_t>(rear.size()));
  job.pipes.rear.de_duplex->Read(static_cast<std::uint32_t>(rear_out.size()), rear_out.data());
  EXPECT_EQ(rear_out, rear);
}

}  // namespace
}  // namespace pw::engine::testing
