// CPUID, processor feature flags and the time-stamp counter.
#include "platform/system/processor.h"

#include <chrono>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
// Only x86 builds define this; other builds get zero registers, no feature flags and a clock-based
// counter.
#define PW_HAVE_CPUID 1
#endif

namespace pw::platform {

std::array<std::uint32_t, 4> CpuId(std::uint32_t leaf) {
  std::array<std::uint32_t, 4> regs{};
#if defined(PW_HAVE_CPUID)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Subleaf 0 is always requested, which matters only for leaves that have subleaves.
  __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
  regs = {eax, ebx, ecx, edx};
#else
  (void)leaf;
#endif
  return regs;
}

std::uint32_t ProcessorFeatures() {
#if defined(PW_HAVE_CPUID)
  // Flag, register of leaf 1 (2 = ECX, 3 = EDX), bit.
  struct Bit {
    ProcessorFeature flag;
    int reg;
    int bit;
  };
  // Each entry names a register index of leaf 1 and a bit in it; for example, SSE2 is bit 26 of
  // EDX (index 3).
  constexpr Bit kLeaf1[] = {
      {kFeatureMmx, 3, 23},  {kFeatureSse, 3, 25},   {kFeatureSse2, 3, 26},  {kFeatureSse3, 2, 0},
      {kFeatureSsse3, 2, 9}, {kFeatureSse41, 2, 19}, {kFeatureSse42, 2, 20},
  };
  std::uint32_t flags = 0;
  // EAX of leaf 0 is the highest standard leaf, so leaf 1 is read only when the processor reports
  // that it exists.
  if (CpuId(0)[0] >= 1) {
    const auto leaf1 = CpuId(1);
    for (const Bit& b : kLeaf1) {
      if ((leaf1[b.reg] >> b.bit) & 1u) flags |= b.flag;
    }
  }
  // EAX of leaf 0x80000000 is the highest extended leaf; the 3DNow flag is bit 31 of EDX of leaf
  // 0x80000001, and it is read only when that check passes.
  if (CpuId(0x80000000)[0] > 0x80000001 && (CpuId(0x80000001)[3] >> 31) & 1u) flags |= kFeature3DNow;
  return flags;
#else
  return 0;
#endif
}

std::uint64_t ReadTimeStampCounter() {
#if defined(PW_HAVE_CPUID)
  return __rdtsc();
#else
  // Without rdtsc, the counter is steady-clock nanoseconds, so its unit differs from the x86
  // counter.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
#endif
}

}  // namespace pw::platform
