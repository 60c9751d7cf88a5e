// Error diffusion of many lines at once, as the lanes of vectors: the lines of a block and the kernels' entries.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#define PW_HAS_DIFFUSION_LANES 1
#endif

namespace pw::engine {

// One line of a block and where its pixels go.
struct LineJob {
  const std::uint8_t* line;
  const std::int8_t* carry;   // the line's carry masks: -1 where the error is carried in, 0 at a strong edge
  const std::int16_t* up;     // the previous line's errors; index j + 1 holds pixel j's
  std::int16_t* cur;          // this line's errors, in the same order
  std::uint8_t* dark;         // the line's dark flags: 0xFF dark, 0 light
};

#ifdef PW_HAS_DIFFUSION_LANES
// Lane positions are 16-bit: wider lines are left to the plain loop.
inline constexpr std::uint64_t kLanesMaxPixel = 30000;

// Each diffuses the first lines of `jobs` (consecutive lines of one block,
// each job's `up` the job before's `cur`) in groups of as many lines as its
// vectors have lanes, and answers how many it did; the rest are left to the
// next narrower kernel. `pixel` is at most kLanesMaxPixel. The output is the
// plain loop's, bit for bit.
std::uint64_t DiffuseLaneGroupsSse2(const LineJob* jobs, std::uint64_t lines, std::uint64_t pixel);
// Only where the processor has AVX2.
std::uint64_t DiffuseLaneGroupsAvx2(const LineJob* jobs, std::uint64_t lines, std::uint64_t pixel);
#endif

}  // namespace pw::engine
