// The job start's arithmetic as tables: memory budget, page bytes, block sizes, pipe sizes and the pipe cases.
#include <gtest/gtest.h>

#include <vector>

#include "job/job_budget.h"
#include "job/pipe_plan.h"

namespace pw::engine {
namespace {

// A4 grey at 300 dpi, simplex, one read of 3 MiB.
JobBudgetInput GreyA4() {
  // The IO and AP line sizes start equal; tests that change only the ap_ pair probe the page as
  // delivered, while line_block and read_block follow the io_ pair.
  JobBudgetInput in;
  in.io_scan_mode = 2;
  in.io_line_bytes = in.ap_line_bytes = 2480;
  in.io_line_count = in.ap_line_count = 3508;
  in.io_yres = 300;
  in.model_line_unit = 4;
  in.transfer_size = 0x300000;
  in.narrow = false;
  return in;
}

TEST(JobBudget, HardLimitCachePagesAndThreshold) {
  struct Row {
    std::uint32_t cache_size;
    bool two_sided;
    std::uint32_t reference;
    std::uint64_t hard_limit;
    std::uint32_t cache_page;
    std::uint64_t threshold;
  };
  // Cache sizes of 0 and 0x30000000 both give a 128 MiB hard limit. Two-sided halves a size that
  // is given: 0x10000000 becomes 0x8000000 and 0x100002 becomes 0x80001. The threshold is the hard
  // limit less 1 MiB, but at 1 MiB and below it equals the limit. Reference counts of 4, 5, 20 and
  // 32 become the cache page, while 0, 3 and 33 give 4.
  const Row rows[] = {
      {0, false, 0, 0x8000000, 4, 0x7F00000},
      {0, true, 3, 0x8000000, 4, 0x7F00000},
      {0x30000000, true, 33, 0x8000000, 4, 0x7F00000},
      {0x20000000, false, 20, 0x20000000, 20, 0x1FF00000},
      {0x10000000, true, 32, 0x8000000, 32, 0x7F00000},
      {0x10000000, false, 4, 0x10000000, 4, 0xFF00000},
      {0x100000, false, 5, 0x100000, 5, 0x100000},
      {0x80000, false, 0, 0x80000, 4, 0x80000},
      {0x100002, true, 0, 0x80001, 4, 0x80001},
  };
  for (const Row& r : rows) {
    JobBudgetInput in = GreyA4();
    in.maximum_cache_size = r.cache_size;
    in.two_sided = r.two_sided;
    in.reference_page_count = r.reference;
    const JobBudget b = ComputeJobBudget(in);
    SCOPED_TRACE(::testing::Message() << "cache size " << r.cache_size << " two-sided " << r.two_sided);
    EXPECT_EQ(b.hard_limit, r.hard_limit);
    EXPECT_EQ(b.cache_page, r.cache_page);
    EXPECT_EQ(b.disable_threshold, r.threshold);
    EXPECT_EQ(b.page_range, 2u);
    // The divider is 4 for two-sided jobs and 2 otherwise, whatever the cache size.
    EXPECT_EQ(b.memory_usage_divider, r.two_sided ? 4u : 2u);
  }
}

TEST(JobBudget, SimplexPageFitsOneIoPipe) {
  JobBudgetInput in = GreyA4();
  const JobBudget b = ComputeJobBudget(in);
  ASSERT_TRUE(b.valid);
  // The page is 8,699,840 bytes. line_block is the model's 4-line unit, 9920 bytes. read_block is
  // the largest multiple of it within the 3,145,728-byte transfer: 317 x 9920 = 3,144,640.
  const std::uint64_t page = 2480ull * 3508;
  EXPECT_EQ(b.page_bytes, page);
  EXPECT_EQ(b.line_block, 4u * 2480);
  EXPECT_EQ(b.read_block, 0x300000u / 9920 * 9920);
  EXPECT_EQ(b.io_block_size, 0x300000u);
  // The small pipe holds 12 transfers and the large one holds 20, each transfer taking 36 bytes
  // more than its data.
  EXPECT_EQ(b.small_pipe, (0x300000 + 36) * 12);
  EXPECT_EQ(b.large_pipe, (0x300000 + 36) * 20);
  // The page holds 2 whole transfers, so minimum = 8,699,840 + 72 + 668 = 8,700,580. That is below
  // the candidate of 13,049,760, which is 1.5 pages.
  const std::int64_t minimum = static_cast<std::int64_t>(page + page / 0x300000 * 36 + 668);
  EXPECT_EQ(b.minimum, minimum);
  EXPECT_EQ(b.candidate, static_cast<std::int64_t>(page * 3 / 2));
  EXPECT_EQ(b.maximum, b.candidate);  // 1.5 pages beat one page with its packets

  // A narrow job takes exactly 4 bytes off the minimum and leaves the rest alone.
  in.narrow = true;
  EXPECT_EQ(ComputeJobBudget(in).minimum, minimum - 4);
}

TEST(JobBudget, BatchCachingStaysUnderTheThreshold) {
  JobBudgetInput in = GreyA4();
  in.batch_scan = true;
  in.reference_page_count = 5;
  JobBudget b = ComputeJobBudget(in);
  EXPECT_EQ(b.maximum, 5 * b.minimum);  // 43 MB under the 127 MiB threshold

  // 32 pages of about 8.7 MB pass the 0x7F00000 threshold, so the maximum stops at the threshold
  // itself.
  in.reference_page_count = 32;
  b = ComputeJobBudget(in);
  EXPECT_EQ(b.maximum, static_cast<std::int64_t>(b.disable_threshold));

  in.maximum_cache_size = 0x400000;  // threshold 3 MiB, below one page
  b = ComputeJobBudget(in);
  EXPECT_EQ(b.maximum, b.minimum);

  // The 32-bit ceiling: 32 pages of 100 MB pass 0x7FFFFFFF.
  in = GreyA4();
  in.batch_scan = true;
  in.reference_page_count = 32;
  in.maximum_cache_size = 0x20000000;
  // Each page is 2480 x 40000 = 99,200,000 bytes. With narrow set the job gets only its minimum.
  // With narrow cleared it gets the threshold, 512 MiB less 1 MiB.
  in.io_line_count = in.ap_line_count = 40000;
  in.narrow = true;
  b = ComputeJobBudget(in);
  EXPECT_EQ(b.maximum, b.minimum);
  in.narrow = false;
  EXPECT_EQ(ComputeJobBudget(in).maximum, 0x20000000 - 0x100000);

  // Interleaved duplex caches twice the bytes.
  in = GreyA4();
  in.batch_scan = in.two_sided = in.interleaved = true;
  in.demux_block = 2480;
  in.reference_page_count = 4;
  in.maximum_cache_size = 0x20000000;
  const JobBudget single = ComputeJobBudget(GreyA4());
  b = ComputeJobBudget(in);
  // The interleaved minimum is twice the single-side one, and the maximum is 4 of them, one per
  // reference page.
  EXPECT_EQ(b.minimum, 2 * (single.minimum));
  EXPECT_EQ(b.maximum, 4 * b.minimum);
}

TEST(JobBudget, PageBytesOfUnknownContinuousAndLongPages) {
  JobBudgetInput in = GreyA4();
  in.unknown_length = true;
  in.batch_scan = true;
  JobBudget b = ComputeJobBudget(in);
  // A page of unknown length counts as 4 MiB on both the IO and the AP side.
  EXPECT_EQ(b.page_bytes, 0x400000u);
  EXPECT_EQ(b.ap_page_bytes, 0x400000u);
  EXPECT_EQ(b.maximum, std::max(b.minimum, b.candidate));  // no batch caching of unknown pages

  in = GreyA4();
  in.continuous = true;
  // A continuous page counts as 14 times the 300 lines of one inch at io_yres.
  EXPECT_EQ(ComputeJobBudget(in).page_bytes, 2480u * 300 * 14);

  // Colour A4 at 600 dpi with a 32-bit line count: 64-bit products throughout.
  in = GreyA4();
  in.io_line_bytes = in.ap_line_bytes = 4960 * 3;
  in.io_line_count = in.ap_line_count = 0xFFFFFFFE;
  b = ComputeJobBudget(in);
  EXPECT_EQ(b.page_bytes, 14880ull * 0xFFFFFFFE);
  // page_bytes keeps the full 64-bit product, about 6.4 x 10^13, while minimum and candidate are
  // clamped to kPageBytesLimit.
  EXPECT_EQ(b.minimum, static_cast<std::int64_t>(kPageBytesLimit));
  EXPECT_EQ(b.candidate, static_cast<std::int64_t>(kPageBytesLimit));
}

TEST(JobBudget, PagesAboveTheLimitAreRefusedUnlessUnbounded) {
  struct Row {
    bool unknown, continuous, two_sided, paired;
    std::uint32_t line_bytes, lines;
    bool too_large;
  };
  // Only the ap_ sizes change. A page one byte over the limit is refused, whether one- or
  // two-sided. The same page passes once its length is unknown or continuous, and a page of
  // exactly the limit passes.
  const Row rows[] = {
      {false, false, false, false, 109, 1376146789, true},  // 150,000,000,001 bytes
      {false, false, false, false, 100, 1500000000, false},  // exactly the limit
      {false, false, true, false, 109, 1376146789, true},
      {true, false, false, false, 109, 1376146789, false},
      {false, true, false, false, 109, 1376146789, false},
  };
  for (const Row& r : rows) {
    JobBudgetInput in = GreyA4();
    in.unknown_length = r.unknown;
    in.continuous = r.continuous;
    in.two_sided = r.two_sided;
    in.paired_sides = r.paired;
    in.ap_line_bytes = r.line_bytes;
    in.ap_line_count = r.lines;
    EXPECT_EQ(ComputeJobBudget(in).page_too_large, r.too_large) << r.line_bytes << " x " << r.lines;
  }
}

TEST(JobBudget, InterleavedBlocks) {
  // Duplex format 3: reads of whole front/rear interleave pairs.
  JobBudgetInput in = GreyA4();
  in.two_sided = in.interleaved = in.duplex_method = true;
  in.duplex_format = 3;
  in.demux_block = 2480;
  in.alignment_unit = 3;
  JobBudget b = ComputeJobBudget(in);
  ASSERT_TRUE(b.valid);
  // 4960 is one front and rear pair of 2480-byte demux blocks, and 7440 is 3 lines. Their least
  // common multiple, 14880, fits 211 times in the transfer: 3,139,680 bytes.
  const std::uint32_t unit = 14880;  // lcm(2 x 2480, 2480 x 3)
  EXPECT_EQ(b.read_block, 0x300000u / unit * unit);
  // With whole_demux_reads set, each read is exactly one pair, 4960 bytes.
  in.whole_demux_reads = true;
  EXPECT_EQ(ComputeJobBudget(in).read_block, 4960u);

  // Other interleaved formats: whole lines of both sides and of the alignment.
  in = GreyA4();
  in.two_sided = in.interleaved = in.duplex_method = true;
  in.duplex_format = 1;
  in.demux_block = 2480;
  b = ComputeJobBudget(in);
  // Format 1 doubles the 9920-byte line block for the two sides, giving 19840. It reads 158 of
  // these units, 3,134,720 bytes.
  EXPECT_EQ(b.line_block, 2u * 9920);
  EXPECT_EQ(b.read_block, 0x300000u / 19840 * 19840);

  // A transfer smaller than one interleave pair grows to hold it.
  in.transfer_size = 1000;
  b = ComputeJobBudget(in);
  EXPECT_EQ(b.read_block, 19840u);
  EXPECT_EQ(b.io_block_size, 19840u);
}

TEST(JobBudget, ZeroSizesMakeNoJob) {
  JobBudgetInput in = GreyA4();
  // Any one zero size makes the budget invalid: line bytes, transfer size, or the demux block of
  // an interleaved two-sided job.
  in.io_line_bytes = 0;
  EXPECT_FALSE(ComputeJobBudget(in).valid);
  in = GreyA4();
  in.transfer_size = 0;
  EXPECT_FALSE(ComputeJobBudget(in).valid);
  in = GreyA4();
  in.interleaved = in.two_sided = true;
  in.demux_block = 0;
  EXPECT_FALSE(ComputeJobBudget(in).valid);
  // A line unit of 0 from the model counts as 1; JPEG reads byte by byte.
  in = GreyA4();
  in.model_line_unit = 0;
  EXPECT_EQ(ComputeJobBudget(in).line_block, 2480u);
  in.jpeg_mode = true;
  EXPECT_EQ(ComputeJobBudget(in).line_block, 1u);
  // With JPEG the read block is the whole transfer, since every size is a multiple of 1.
  EXPECT_EQ(ComputeJobBudget(in).read_block, 0x300000u);
}

TEST(PipePlan, CaseTable) {
  using R = PipeRole;
  struct Row {
    bool chain, interleaved, two_sided, paired;
    int number;
    std::vector<PipeRole> created, owned;
    PipeRole front_read;
  };
  const Row rows[] = {
      {false, false, false, false, 0, {R::kFrontIO}, {R::kFrontIO}, R::kFrontIO},
      {true, false, false, false, 1, {R::kFrontIO, R::kFrontRead}, {R::kFrontRead, R::kFrontIO}, R::kFrontRead},
      {false, false, true, false, 4, {R::kFrontIO, R::kRearIO}, {R::kRearIO, R::kFrontIO}, R::kFrontIO},
      {true, false, true, false, 5, {R::kFrontIO, R::kRearIO, R::kFrontRead, R::kRearRead},
       {R::kRearIO, R::kFrontIO, R::kRearRead, R::kFrontRead}, R::kFrontRead},
      {false, true, true, false, 6, {R::kFrontIO, R::kFrontRead, R::kRearRead},
       {R::kFrontIO, R::kRearRead, R::kFrontRead}, R::kFrontRead},
      {true, true, true, true, 15,
       {R::kFrontIO, R::kFrontDeDuplex, R::kRearDeDuplex, R::kFrontRead, R::kRearRead},
       {R::kFrontIO, R::kRearRead, R::kFrontRead, R::kRearDeDuplex, R::kFrontDeDuplex}, R::kFrontRead},
      {false, false, true, true, 12, {R::kFrontIO, R::kRearIO}, {R::kRearIO, R::kFrontIO}, R::kFrontIO},
  };
  for (const Row& r : rows) {
    // The rows bear out the numbering: chain adds 1, interleaved 2, two_sided 4 and paired 8, so
    // case 15 sets all four.
    const int number = PipeCaseNumber(r.chain, r.interleaved, r.two_sided, r.paired);
    ASSERT_EQ(number, r.number);
    const auto plan = PlanPipes(number);
    ASSERT_TRUE(plan) << number;
    // Only the first count entries of the fixed arrays are compared. The owned order differs from
    // the creation order, and both are pinned.
    EXPECT_EQ(std::vector<PipeRole>(plan->created.begin(), plan->created.begin() + plan->count), r.created) << number;
    EXPECT_EQ(std::vector<PipeRole>(plan->owned.begin(), plan->owned.begin() + plan->count), r.owned) << number;
    EXPECT_EQ(plan->wiring.front_read, r.front_read) << number;
    // Among these rows only case 4, two-sided without a chain, gives the rear IO pipe the
    // candidate size.
    EXPECT_EQ(plan->rear_io_takes_candidate, number == 4) << number;
  }
  // Interleaving or pairing without two sides has no pipes.
  for (int number : {2, 3, 8, 9, 10, 11}) EXPECT_FALSE(PlanPipes(number)) << number;
  // The chains of case 7 read the de-duplex pipes; case 6 de-multiplexes straight into the read pipes.
  const PipeWiring w7 = PlanPipes(7)->wiring;
  // In case 7 the front chain takes its input from the front de-duplex pipe, and the rear chain
  // writes into the rear read pipe.
  EXPECT_EQ(w7.front_chain_in, R::kFrontDeDuplex);
  EXPECT_EQ(w7.rear_chain_out, R::kRearRead);
  EXPECT_EQ(PlanPipes(6)->wiring.front_deduplex, R::kFrontRead);
}

}  // namespace
}  // namespace pw::engine
