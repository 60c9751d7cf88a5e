// The image-process thread on real pipes and chains: pass-through, processing, failures, padding of the shorter side.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/pixel/pixel_blocks.h"
#include "job_wiring.h"
#include "packet_trace.h"
#include "pipe/pipe.h"
#include "scan/scan_job_state.h"
#include "threads/scan_threads.h"

namespace pw::engine::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class ChainKind { kPassThrough, kDoubling, kFailing };

// Builds a chain of one or two stages. kStageNoProcessing passes bytes through,
// kStageGray8ToGray16 outputs each byte twice as Doubled expects, and the failing chain's second
// stage fails on every block.
std::unique_ptr<ImageProcessChain> MakeChain(ChainKind kind) {
  static const PixelCountBlock one{1};
  // The blocks are static, so the stage lists point at objects that last for the whole program.
  static const SoftwareGammaBlock no_tables = [] {
    SoftwareGammaBlock block{};
    block.channels = 7;  // no such tables: every block fails
    block.pixels = 1;
    return block;
  }();
  auto chain = std::make_unique<ImageProcessChain>();
  bool created = false;
  switch (kind) {
    case ChainKind::kPassThrough: {
      const StageListEntry list[] = {{kStageNoProcessing, &one}};
      created = chain->Create(1, list);
      break;
    }
    case ChainKind::kDoubling: {
      const StageListEntry list[] = {{kStageGray8ToGray16, &one}};
      created = chain->Create(1, list);
      break;
    }
    case ChainKind::kFailing: {
      const StageListEntry list[] = {{kStageQb316ColorPack, &one}, {kStageSoftwareGamma, &no_tables}};
      created = chain->Create(2, list);
      break;
    }
  }
  EXPECT_TRUE(created);
  return chain;
}

class ImageProcessTest : public ::testing::Test {
 protected:
  // Rewires the job for each case. The rear chain and its pipes exist only when rear is given, and
  // TwoSided follows that choice.
  void Wire(ChainKind front, std::optional<ChainKind> rear = std::nullopt) {
    JobLayout layout;
    layout.parameter = GrayParameter(1, 100, 100);
    layout.read_block = 4096;
    WireIoJob(layout);
    ScanJobState& job = Job();
    job.TwoSided = rear.has_value();
    job.FrontChain = MakeChain(front);
    AddPipe(job.pipes.front.chain_in);
    AddPipe(job.pipes.front.chain_out);
    if (rear) {
      job.RearChain = MakeChain(*rear);
      AddPipe(job.pipes.rear.chain_in);
      AddPipe(job.pipes.rear.chain_out);
    }
  }

  void WriteImage(const Bytes& front, const Bytes& rear = {}, bool last = false) {
    JobPacket packet = MakePacket(PacketType::kImage);
    packet.dwSize = packet.dwEffectiveSize = static_cast<std::uint32_t>(front.size());
    packet.bLastImagePacket = last ? 1 : 0;
    Job().pipes.front.chain_in->Write(kPacketSize, &packet);
    Job().pipes.front.chain_in->Write(packet.dwSize, front.data());
    // Rear bytes go into the rear chain with no packet of their own; the front packets carry the
    // framing for both sides.
    if (!rear.empty()) Job().pipes.rear.chain_in->Write(static_cast<std::uint32_t>(rear.size()), rear.data());
  }
  void WritePageEnd() {
    const JobPacket packet = MakePacket(PacketType::kPageEnd);
    Job().pipes.front.chain_in->Write(kPacketSize, &packet);
    // As with the demultiplexer, the thread moves this page count to chain_out.
    Job().pipes.front.chain_in->IncreasePageCount();
  }
  void WriteRelease() {
    JobPacket packet = MakePacket(PacketType::kReleaseUnit);
    packet.bLast = 1;
    Job().pipes.front.chain_in->Write(kPacketSize, &packet);
  }
  // The front output; rear bytes are read by the test itself, as their count
  // per packet is not the front packet's.
  Drained Output() { return Drain(*Job().pipes.front.chain_out, nullptr, false); }
};

// Expected output of the doubling stage: 0x11, 0x22 becomes 0x11, 0x11, 0x22, 0x22.
Bytes Doubled(const Bytes& bytes) {
  Bytes out;
  for (const std::uint8_t b : bytes) out.insert(out.end(), {b, b});
  return out;
}

TEST_F(ImageProcessTest, OneSideRunsEveryBlockThroughTheChain) {
  struct Case {
    ChainKind kind;
    bool doubled;
  };
  // Both chains see the same two blocks of 100 and 60 bytes, and the doubling chain's page comes
  // out at 320 bytes.
  for (const Case c : {Case{ChainKind::kPassThrough, false}, Case{ChainKind::kDoubling, true}}) {
    Wire(c.kind);
    const Bytes a(100, 0x11), b(60, 0x22);
    WriteImage(a);
    WriteImage(b, {}, true);
    WritePageEnd();
    WriteRelease();
    ImageProcessThread(Job());
    const Drained d = Output();
    EXPECT_EQ(d.trace, "I I* E L");
    Bytes expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    ASSERT_EQ(d.front_pages.size(), 1u);
    EXPECT_EQ(d.front_pages[0], c.doubled ? Doubled(expected) : expected);
    EXPECT_EQ(Job().pipes.front.chain_in->CurrentPageCount(), 0u);
    EXPECT_EQ(Job().pipes.front.chain_out->CurrentPageCount(), 1u);
  }
}

// The first output packet reports the failure with dwStatusLong 2005. Every later image, front and
// rear, is consumed and dropped, while both page ends and the release pass.
TEST_F(ImageProcessTest, AfterAChainFailureOnlyPageEndsAndReleasesPass) {
  for (const bool two_sided : {false, true}) {
    SCOPED_TRACE(two_sided ? "two sides" : "one side");
    Wire(ChainKind::kFailing, two_sided ? std::optional(ChainKind::kPassThrough) : std::nullopt);
    const Bytes block(100, 0x33);
    const Bytes rear = two_sided ? block : Bytes{};
    WriteImage(block, rear);
    WriteImage(block, rear, true);
    WritePageEnd();
    WriteImage(block, rear, true);
    WritePageEnd();
    WriteRelease();
    ImageProcessThread(Job());
    const Drained d = Output();
    EXPECT_EQ(d.trace, "x151 E E L");
    EXPECT_EQ(d.packets[0].dwStatusLong, 2005u);
    // The input is drained although none of it comes out.
    EXPECT_EQ(Job().pipes.front.chain_in->Data(), 0);
    if (two_sided) {
      EXPECT_EQ(Job().pipes.rear.chain_in->Data(), 0);
      EXPECT_EQ(Job().pipes.rear.chain_out->Data(), 0);  // no rear bytes without their front packet
    }
  }
}

// In each case one side runs through the doubling stage, so its page is 200 bytes against the
// other side's 100. Both directions are checked.
TEST_F(ImageProcessTest, TheShorterSideIsPaddedWithZerosAtThePageEnd) {
  struct Case {
    const char* name;
    ChainKind front, rear;
  };
  for (const Case c : {Case{"rear longer", ChainKind::kPassThrough, ChainKind::kDoubling},
                       Case{"front longer", ChainKind::kDoubling, ChainKind::kPassThrough}}) {
    SCOPED_TRACE(c.name);
    Wire(c.front, c.rear);
    const Bytes front(50, 0x44), rear(50, 0x55);
    WriteImage(front, rear);
    WriteImage(front, rear, true);
    WritePageEnd();
    WriteRelease();
    ImageProcessThread(Job());
    const Drained d = Output();
    ASSERT_EQ(d.front_pages.size(), 1u);
    Bytes page_front = c.front == ChainKind::kDoubling ? Doubled(Bytes(100, 0x44)) : Bytes(100, 0x44);
    Bytes rear_out = c.rear == ChainKind::kDoubling ? Doubled(Bytes(100, 0x55)) : Bytes(100, 0x55);
    // 100 more bytes on the longer side: the other gets 100 zero bytes.
    if (page_front.size() < rear_out.size()) {
      page_front.resize(rear_out.size(), 0);
      // The front's last packet carries its 50 processed bytes and the 100 zero bytes: 150.
      EXPECT_EQ(d.packets[1].dwSize, 150u);
    } else {
      rear_out.resize(page_front.size(), 0);
    }
    EXPECT_EQ(d.front_pages[0], page_front);
    // The rear output has no packets, so its bytes are read straight from the pipe, as many as it
    // holds.
    Bytes rear_bytes(static_cast<std::size_t>(Job().pipes.rear.chain_out->Data()));
    Job().pipes.rear.chain_out->Read(static_cast<std::uint32_t>(rear_bytes.size()), rear_bytes.data());
    EXPECT_EQ(rear_bytes, rear_out);
  }
}

}  // namespace
}  // namespace pw::engine::testing
