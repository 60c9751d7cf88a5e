// The chain frame: stage table, assembly, block flow, output buffers, failures, feature flags.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_table.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out, because the chain reuses its stage buffers on the next ProcessBlock.
Bytes Copy(ChainBlock block) { return Bytes(block.data, block.data + block.size); }

// Each table id must have the listed block size, a functions pointer and the log name that
// StageName gives for it.
TEST(StageTable, IdsBlockSizesAndNames) {
  struct Row { std::uint32_t id, block_size; const char* name; };
  const Row rows[] = {
      {4, 4, "Color 24 to Color 48"}, {5, 40, "Color 24 to Gray 16"}, {6, 40, "Color 24 to Gray 8"},
      {12, 4, "Gray 8 to Gray 16"}, {13, 8, "Gray 8 to Lineart"}, {14, 72, "Gray 8 to Halftone"},
      {15, 4, "Gray 8 to Error Diffusion"}, {16, 1064, "R2 YCC to Color 24"},
      {17, 32, "Color 24 to R2 YCC"}, {18, 4, "QB316 Color Pack"}, {19, 28, "Bilinear Scale"},
      {20, 28, "Nearest Scale"}, {21, 28, "High Quality Scale up"}, {22, 20, "Cut Image"},
      {23, 16, "Line Difference"}, {26, 4, "Background Color Unpack"}, {28, 776, "Software gamma"},
      {29, 1064, "Bolt YCC422 to C24"}, {30, 264, "Bolt YCC422 to TrueGray"},
      {31, 28, "Bolt Cis Pack"}, {32, 32, "LS7200 RGB Cis Pack"}, {33, 8, "Horizontal Mirror"},
      {34, 16, "Left Right Padding"}, {0xFFFE, 4, "No Processing"}};
  for (const Row& row : rows) {
    const StageTableRow* found = FindStageRow(row.id);
    ASSERT_NE(found, nullptr) << row.id;
    EXPECT_EQ(found->block_size, row.block_size) << row.id;
    EXPECT_NE(found->functions, nullptr) << row.id;
    EXPECT_STREQ(StageName(row.id), row.name);
  }
  // Named for the log, but not in the table.
  const std::pair<std::uint32_t, const char*> log_only[] = {
      {1, "Color 48 to Color 24"}, {11, "Gray 8 to Color 24"}, {24, "KT740 Duplex to Face Down"},
      {25, "KT740 Duplex to Face Up"}, {27, "R2 Shift bug"}};
  // These ids have log names but no table row, so FindStageRow answers nullptr while StageName
  // still names them; Create refuses id 24 below.
  for (auto [id, name] : log_only) {
    EXPECT_EQ(FindStageRow(id), nullptr) << id;
    EXPECT_STREQ(StageName(id), name);
  }
  // An id known nowhere gets nullptr from StageName, not an empty name.
  EXPECT_EQ(StageName(40), nullptr);
}

TEST(EnsureOutput, AddsThirtyTwoSpareBytesAlignsAndOnlyGrows) {
  StageContext context;
  // A request for 100 bytes gives a capacity of 100 + 32 = 132, starting on a 16-byte boundary.
  ASSERT_TRUE(EnsureOutput(context, 100));
  EXPECT_EQ(context.output_capacity, 132u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(context.output) % 16, 0u);
  std::memset(context.output, 0xAB, 132);  // the whole capacity is writable
  std::uint8_t* first = context.output;
  // Requests of 100 and 0 both fit in 132, so the buffer pointer stays the same.
  ASSERT_TRUE(EnsureOutput(context, 100));
  ASSERT_TRUE(EnsureOutput(context, 0));
  EXPECT_EQ(context.output, first);
  // 132 bytes need a capacity of 164: the buffer grows (the rule, not "kept up to 132").
  ASSERT_TRUE(EnsureOutput(context, 132));
  EXPECT_EQ(context.output_capacity, 164u);
  std::memset(context.output, 0xCD, 164);
  EXPECT_EQ(context.status, 0);
  // A size no process can hold fails like an allocation.
  EXPECT_FALSE(EnsureOutput(context, UINT64_MAX - 8));
  EXPECT_EQ(context.status, kStatusNoMemory);
  EXPECT_EQ(context.error, kErrorNoMemory);
}

// Weights 0.25/0.5/0.25 for `pixel` pixels. Filter 0 is the default; the failure test passes 9 as
// a filter that Prepare refuses.
GrayWeightBlock Quarters(std::uint32_t pixel, std::uint8_t filter = 0) {
  GrayWeightBlock block{};
  block.Pixel = pixel;
  block.CofficientR = 0.25;
  block.CofficientG = 0.5;
  block.CofficientB = 0.25;
  block.ColorFilter = filter;
  return block;
}

// With no stages, ProcessBlock hands back the caller's own pointer and size without copying.
TEST(ImageProcessChain, WithoutStagesTheOutputIsTheInputItself) {
  ImageProcessChain chain;
  ASSERT_TRUE(chain.Create(0, nullptr));
  const std::uint8_t input[3] = {1, 2, 3};
  ChainBlock out;
  ASSERT_TRUE(chain.ProcessBlock(input, sizeof input, out));
  EXPECT_EQ(out.data, input);
  EXPECT_EQ(out.size, 3u);
}

TEST(ImageProcessChain, BlocksFlowThroughTheStagesInListOrder) {
  // Planes → triplets (100,50,10), (200,0,255) → weights 2500/5000/2500:
  // 525000/10000 = 52, 1137500/10000 = 113.
  PixelCountBlock pack{2};
  GrayWeightBlock gray = Quarters(2);
  const StageListEntry list[] = {{kStageQb316ColorPack, &pack}, {kStageColor24ToGray8, &gray}};
  ImageProcessChain chain;
  ASSERT_TRUE(chain.Create(2, list));
  EXPECT_EQ(chain.StageCount(), 2u);
  // The chain works on its own copies of the blocks.
  gray.ColorFilter = 1;
  pack.Pixel = 1;

  const Bytes planes = {100, 200, 50, 0, 10, 255};
  ChainBlock out;
  ASSERT_TRUE(chain.ProcessBlock(planes.data(), planes.size(), out));
  EXPECT_EQ(Copy(out), (Bytes{52, 113}));
  EXPECT_EQ(Copy(chain.GetStageOutput(0)), (Bytes{100, 50, 10, 200, 0, 255}));
  EXPECT_EQ(Copy(chain.GetStageOutput(1)), (Bytes{52, 113}));
  // An index past the last stage gives an empty block.
  EXPECT_EQ(chain.GetStageOutput(2).data, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(out.data) % 16, 0u);

  // Each stage reuses its buffer for smaller blocks; a zero-byte block gives zero bytes.
  const std::uint8_t* buffer = chain.GetStageOutput(0).data;
  // Three bytes are fewer than the 6 that two pixels of three planes need, so nothing comes out
  // and stage 0 keeps its larger buffer.
  ASSERT_TRUE(chain.ProcessBlock(planes.data(), 3, out));
  EXPECT_EQ(out.size, 0u);
  EXPECT_EQ(chain.GetStageOutput(0).data, buffer);
  ASSERT_TRUE(chain.ProcessBlock(nullptr, 0, out));
  EXPECT_EQ(out.size, 0u);
}

// Each bad second entry must make Create fail with status 151 and error 2005. The chain then
// refuses ProcessBlock and ResetChain too.
TEST(ImageProcessChain, UnknownStagesAndBadBlocksFailCreate) {
  PixelCountBlock pixel{8};
  GrayWeightBlock bad_filter = Quarters(2, 9);
  struct Case {
    StageListEntry entry;
    std::uint8_t status;
    std::uint32_t error;
  };
  const Case cases[] = {
      {{24, &pixel}, 151, 2005},                           // named in the log, not in the table
      {{40, &pixel}, 151, 2005},                           // unknown everywhere
      {{kStageErrorDiffusion, nullptr}, 151, 2005},        // no block to copy
      {{kStageColor24ToGray8, &bad_filter}, 151, 2005},    // prepare refuses
  };
  for (const Case& c : cases) {
    // The first entry is always valid, so any failure comes from the case's entry.
    const StageListEntry list[] = {{kStageQb316ColorPack, &pixel}, c.entry};
    ImageProcessChain chain;
    EXPECT_FALSE(chain.Create(2, list)) << c.entry.id;
    EXPECT_EQ(chain.Status(), c.status);
    EXPECT_EQ(chain.Error(), c.error);
    ChainBlock out;
    const std::uint8_t byte = 0;
    EXPECT_FALSE(chain.ProcessBlock(&byte, 1, out));
    EXPECT_FALSE(chain.ResetChain());
  }
}

TEST(ImageProcessChain, AStageFailureStopsTheBlockAndEveryLaterOne) {
  PixelCountBlock pack{1};
  SoftwareGammaBlock gamma{};
  gamma.channels = 7;  // no such tables
  gamma.pixels = 1;
  // Stage 0 succeeds and keeps its output. Stage 1 fails, so `out` comes back empty and stage 1
  // has no output block.
  const StageListEntry list[] = {{kStageQb316ColorPack, &pack}, {kStageSoftwareGamma, &gamma}};
  ImageProcessChain chain;
  ASSERT_TRUE(chain.Create(2, list));
  const Bytes input = {1, 2, 3};
  ChainBlock out;
  EXPECT_FALSE(chain.ProcessBlock(input.data(), input.size(), out));
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.size, 0u);
  EXPECT_EQ(chain.Status(), 151);
  EXPECT_EQ(chain.Error(), 2005u);
  EXPECT_EQ(Copy(chain.GetStageOutput(0)), (Bytes{1, 2, 3}));
  EXPECT_EQ(chain.GetStageOutput(1).data, nullptr);
  // The failure sticks: later blocks and ResetChain fail, just as after a failed Create.
  EXPECT_FALSE(chain.ProcessBlock(input.data(), input.size(), out));
  EXPECT_FALSE(chain.ResetChain());
}

// A second Create replaces both the stage list and the feature flags passed with it.
TEST(ImageProcessChain, CreateAgainReplacesTheStages) {
  PixelCountBlock pixel{1};
  const StageListEntry two[] = {{kStageQb316ColorPack, &pixel}, {kStageGray8ToGray16, &pixel}};
  ImageProcessChain chain;
  ASSERT_TRUE(chain.Create(2, two, kFeatureSse));
  EXPECT_EQ(chain.ProcessorFeatures(), kFeatureSse);
  ASSERT_TRUE(chain.Create(1, two + 1, kFeatureSse2));
  EXPECT_EQ(chain.StageCount(), 1u);
  EXPECT_EQ(chain.ProcessorFeatures(), kFeatureSse2);
  const std::uint8_t byte = 9;
  ChainBlock out;
  ASSERT_TRUE(chain.ProcessBlock(&byte, 1, out));
  // Only Gray 8 to Gray 16 runs now, turning one byte 9 into two bytes of 9.
  EXPECT_EQ(Copy(out), (Bytes{9, 9}));
}

// Each case gives leaf-1 EDX and ECX, the highest extended leaf and extended EDX. EDX bits 23, 25
// and 26 give MMX, SSE and SSE2. ECX bits 0, 9, 19 and 20 give SSE3, SSSE3, SSE4.1 and SSE4.2.
// Extended EDX bit 31 gives 3DNow!.
TEST(ProcessorFeatures, CpuidBitsMapToTheFlags) {
  struct Case {
    std::uint32_t edx, ecx, highest_extended, extended_edx, flags;
  };
  const Case cases[] = {
      {1u << 23, 0, 0, 0, kFeatureMmx},
      {(1u << 25) | (1u << 26), 0, 0, 0, kFeatureSse | kFeatureSse2},
      {0, 1u << 0, 0, 0, kFeatureSse3},
      {0, (1u << 9) | (1u << 19) | (1u << 20), 0, 0, kFeatureSsse3 | kFeatureSse41 | kFeatureSse42},
      {0, 0, 0x80000008u, 1u << 31, kFeature3DNow},
      // 3DNow! counts only when a leaf above 0x80000001 exists.
      {0, 0, 0x80000001u, 1u << 31, 0},
      {0xFFFFFFFFu & ~((1u << 23) | (1u << 25) | (1u << 26)), 0, 0, 0, 0},
  };
  // The last case sets every EDX bit except the three mapped ones, and it must give no flag.
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeProcessorFeatures(c.edx, c.ecx, c.highest_extended, c.extended_edx), c.flags)
        << std::hex << c.edx << " " << c.ecx;
  }
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2.
  ImageProcessChain chain;
  // Create without a feature argument must report the running processor's features.
  ASSERT_TRUE(chain.Create(0, nullptr));
  EXPECT_EQ(chain.ProcessorFeatures() & kFeatureSse2, kFeatureSse2);
#endif
}

}  // namespace
}  // namespace pw::engine
