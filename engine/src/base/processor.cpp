// Processor queries: the time-stamp counter and CPUID leaves.
#include "base/processor.h"

#include <chrono>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace pw::engine {

std::uint64_t ReadTimeStamp() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

int RunCpuid(std::uint32_t leaf, std::uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__i386__) || defined(__x86_64__)
  // __get_cpuid checks the highest leaf of the leaf's range first, so a leaf
  // the processor lacks leaves zeros instead of repeating the highest one.
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(leaf, &a, &b, &c, &d) != 0) {
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
  }
#else
  (void)leaf;
#endif
  return 0;
}

}  // namespace pw::engine
