// The job start's budget arithmetic; everything that can pass 32 bits is worked in 64.
#include "job/job_budget.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "calibration/calibration.h"
#include "scan/job_packet.h"

namespace pw::engine {

namespace {

constexpr std::uint64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
// A pipe's bookkeeping beside one page: its header and ring, per width.
constexpr std::uint64_t kPipeOverheadNarrow = 664;
constexpr std::uint64_t kPipeOverheadWide = 668;
// Each small pipe holds 12 blocks and each large pipe 20, every block together with its packet
// header.
constexpr std::uint64_t kSmallPipeBlocks = 12;
constexpr std::uint64_t kLargePipeBlocks = 20;

// lcm through the shared gcd; empty when an operand is 0 or the result leaves 32 bits.
std::optional<std::uint64_t> Lcm(std::uint64_t a, std::uint64_t b) {
  // Operands above 32 bits are refused because the gcd takes 32-bit arguments; a zero operand is
  // refused too.
  if (a == 0 || b == 0 || a > kUint32Max || b > kUint32Max) return std::nullopt;
  const std::uint64_t g = GreatestCommonDivisor(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
  // Dividing first keeps the intermediate no larger than the result; e.g. Lcm(6, 4): g = 2, then 6
  // / 2 · 4 = 12.
  const std::uint64_t l = a / g * b;
  if (l > kUint32Max) return std::nullopt;
  return l;
}

// The largest multiple of `unit` not above `limit`, or `unit` itself when it is larger.
std::uint64_t WholeUnitsIn(std::uint64_t limit, std::uint64_t unit) {
  // E.g. WholeUnitsIn(1000, 300) = 900, and WholeUnitsIn(200, 300) = 300.
  return unit > limit ? unit : limit / unit * unit;
}

void SetMemoryBudget(const JobBudgetInput& in, JobBudget& b) {
  b.memory_usage_divider = in.two_sided ? 4 : 2;
  // A cache size from 1 to kMaximumHardLimit becomes the hard limit, halved for two-sided jobs; 0
  // or anything larger falls back to the default.
  if (in.maximum_cache_size >= 1 && in.maximum_cache_size <= kMaximumHardLimit) {
    b.hard_limit = in.two_sided ? in.maximum_cache_size / 2 : in.maximum_cache_size;
  } else {
    b.hard_limit = kDefaultHardLimit;
  }
  b.page_range = 2;
  // Any reference page count outside 4..32, including 0, gives 4, so cache_page is never zero.
  b.cache_page = in.reference_page_count >= 4 && in.reference_page_count <= 32 ? in.reference_page_count : 4;
  // The threshold sits one margin (0x100000) below the hard limit, or equals the limit when the
  // limit is no larger than the margin.
  b.disable_threshold = b.hard_limit > kThresholdMargin ? b.hard_limit - kThresholdMargin : b.hard_limit;
}

void SetPageBytes(const JobBudgetInput& in, JobBudget& b) {
  if (in.unknown_length) {
    b.page_bytes = b.ap_page_bytes = kUnknownLengthPageBytes;
  } else if (in.continuous) {
    // Line bytes × io_yres × 14, in 64 bits; e.g. 1000 × 300 × 14 = 4,200,000.
    b.page_bytes = b.ap_page_bytes = std::uint64_t{in.io_line_bytes} * in.io_yres * 14;
  } else {
    b.page_bytes = std::uint64_t{in.io_line_count} * in.io_line_bytes;
    b.ap_page_bytes = std::uint64_t{in.ap_line_count} * in.ap_line_bytes;
  }
}

bool SetBlockSizes(const JobBudgetInput& in, JobBudget& b) {
  std::uint64_t io_block = in.transfer_size;
  const std::uint64_t line_unit = std::max<std::uint32_t>(in.model_line_unit, 1);
  const std::uint64_t align = std::max<std::uint32_t>(in.alignment_unit, 1);
  const std::uint64_t aligned_line = std::uint64_t{in.io_line_bytes} * align;

  std::optional<std::uint64_t> unit;
  // Scan mode 6 also forces the line unit to be even, through the lcm with 2. JPEG mode leaves
  // unit empty, so line_block stays 1.
  if (in.io_scan_mode == 6) {
    const auto pair = Lcm(line_unit, 2);
    unit = pair ? Lcm(*pair, align) : std::nullopt;
  } else if (!in.jpeg_mode) {
    unit = Lcm(line_unit, align);
  }
  std::uint64_t line_block = 1;
  // unit counts lines, so line_block is in bytes. A failed lcm outside JPEG mode makes the job
  // invalid.
  if (unit) line_block = *unit * in.io_line_bytes;
  else if (!in.jpeg_mode) return false;

  std::uint64_t read_block = 0;
  const std::uint64_t demux_pair = 2 * std::uint64_t{in.demux_block};
  if (in.duplex_method && in.duplex_format == 3) {
    if (in.whole_demux_reads) {
      read_block = demux_pair;
    } else {
      const auto l = Lcm(demux_pair, aligned_line);
      if (!l) return false;
      // The largest multiple of l not above the transfer size, or l itself; e.g. l = 4096 gives
      // 8192 for 10000 and 4096 for 3000.
      read_block = *l < io_block ? io_block / *l * *l : *l;
    }
  } else {
    if (in.interleaved) {
      // Interleaved line blocks grow to the lcm of the demux block and line block, then to the lcm
      // of twice that and the aligned line.
      const auto inner = Lcm(in.demux_block, line_block);
      const auto outer = inner ? Lcm(2 * *inner, aligned_line) : std::nullopt;
      if (!outer) return false;
      line_block = *outer;
    }
    read_block = WholeUnitsIn(io_block, line_block);
  }
  // The device read is enlarged to at least one demux pair and at least one read block.
  if (in.interleaved) io_block = std::max(io_block, demux_pair);
  io_block = std::max(io_block, read_block);
  if (io_block == 0 || read_block == 0 || line_block > kUint32Max || io_block > kUint32Max) return false;

  b.io_block_size = static_cast<std::uint32_t>(io_block);
  b.line_block = static_cast<std::uint32_t>(line_block);
  b.read_block = static_cast<std::uint32_t>(read_block);
  return true;
}

void SetPipeSizes(const JobBudgetInput& in, JobBudget& b) {
  const std::uint64_t block_with_packet = std::uint64_t{b.io_block_size} + kPacketSize;
  b.small_pipe = static_cast<std::int64_t>(block_with_packet * kSmallPipeBlocks);
  b.large_pipe = static_cast<std::int64_t>(block_with_packet * kLargePipeBlocks);

  const bool capped = b.page_bytes > kPageBytesLimit;
  std::uint64_t minimum = kPageBytesLimit;
  std::uint64_t candidate = kPageBytesLimit;
  if (!capped) {
    // Page bytes, plus one packet header per whole block, plus the pipe's fixed overhead.
    minimum = b.page_bytes + (b.page_bytes / b.io_block_size) * kPacketSize +
              (in.narrow ? kPipeOverheadNarrow : kPipeOverheadWide);
    // 1.5 × the application's page estimate; e.g. 2,000,000 gives 3,000,000.
    candidate = b.ap_page_bytes * 3 / 2;
  }

  std::uint64_t maximum = 0;
  if (!in.batch_scan || in.unknown_length) {
    maximum = std::max(minimum, candidate);
  } else {
    const std::uint64_t n = b.cache_page;
    // On the narrow build, when n pages would pass the signed 32-bit maximum, the maximum stays a
    // single page's minimum.
    if (in.narrow && 0x7FFFFFFFull / n < minimum) {
      maximum = minimum;
    } else {
      maximum = n * minimum;
      if (in.interleaved) {
        maximum *= 2;
        minimum *= 2;
      }
      // The maximum is capped at the disable threshold but never falls below the minimum.
      if (maximum > b.disable_threshold) maximum = minimum <= b.disable_threshold ? b.disable_threshold : minimum;
    }
  }
  b.minimum = static_cast<std::int64_t>(minimum);
  b.maximum = static_cast<std::int64_t>(maximum);
  b.candidate = static_cast<std::int64_t>(candidate);
}

}  // namespace

JobBudget ComputeJobBudget(const JobBudgetInput& in) {
  JobBudget b;
  SetMemoryBudget(in, b);
  SetPageBytes(in, b);
  // A zero line or read size would make every division below meaningless.
  if (in.io_line_bytes == 0 || in.transfer_size == 0 || (in.interleaved && in.demux_block == 0)) return b;
  if (!SetBlockSizes(in, b)) return b;
  // Only judged once the block sizes are valid, so an invalid budget never reports it.
  b.page_too_large = b.ap_page_bytes > kPageBytesLimit && !in.continuous &&
                     ((in.two_sided && !in.paired_sides) || !in.unknown_length);
  SetPipeSizes(in, b);
  b.valid = true;
  return b;
}

}  // namespace pw::engine
