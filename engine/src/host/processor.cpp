// Processor queries: the time-stamp counter and CPUID leaves.
#include "host/processor.h"

#include "platform/system/processor.h"

#include <array>

namespace pw::engine {

std::uint64_t ReadTimeStamp() { return platform::ReadTimeStampCounter(); }

int RunCpuid(std::uint32_t leaf, std::uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  // A leaf above the highest of its range answers zeros instead of the data
  // some processors repeat from their highest leaf.
  const std::uint32_t highest = platform::CpuId(leaf & 0x80000000u)[0];
  if (leaf > highest) return 0;
  const std::array<std::uint32_t, 4> answer = platform::CpuId(leaf);
  for (int i = 0; i < 4; ++i) regs[i] = answer[i];
  return 0;
}

}  // namespace pw::engine
