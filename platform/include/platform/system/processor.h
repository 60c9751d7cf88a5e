// Processor queries: CPUID, the feature flags of the image-process chain, the time-stamp counter.
#pragma once

#include <array>
#include <cstdint>

namespace pw::platform {

// EAX, EBX, ECX, EDX of CPUID for the leaf (sub-leaf 0); all zero on a
// processor without CPUID.
std::array<std::uint32_t, 4> CpuId(std::uint32_t leaf);

// Feature flags as the engine numbers them.
enum ProcessorFeature : std::uint32_t {
  kFeatureMmx = 0x01,     // leaf 1 EDX bit 23
  kFeature3DNow = 0x02,   // leaf 0x80000001 EDX bit 31, asked only above 0x80000001 extended leaves
  kFeatureSse = 0x04,     // leaf 1 EDX bit 25
  kFeatureSse2 = 0x08,    // leaf 1 EDX bit 26
  kFeatureSse3 = 0x10,    // leaf 1 ECX bit 0
  kFeatureSsse3 = 0x20,   // leaf 1 ECX bit 9
  kFeatureSse41 = 0x40,   // leaf 1 ECX bit 19
  kFeatureSse42 = 0x80,   // leaf 1 ECX bit 20
};

// The ProcessorFeature flags this processor has; 0 where there is no CPUID.
std::uint32_t ProcessorFeatures();

// The time-stamp counter (RDTSC) on x86; elsewhere the steady clock in
// nanoseconds, which serves the same purpose of measuring short spans.
std::uint64_t ReadTimeStampCounter();

}  // namespace pw::platform
