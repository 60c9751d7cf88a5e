// Processor feature flags from CPUID.
#include "imaging/chain/processor_features.h"

#include "host/processor.h"

namespace pw::engine {

namespace {

struct FeatureBit {
  std::uint32_t flag;
  bool in_ecx;  // else EDX
  unsigned bit;
};

constexpr FeatureBit kLeaf1Bits[] = {
    {kFeatureMmx, false, 23},  {kFeatureSse, false, 25},   {kFeatureSse2, false, 26},
    {kFeatureSse3, true, 0},   {kFeatureSsse3, true, 9},   {kFeatureSse41, true, 19},
    {kFeatureSse42, true, 20},
};

constexpr std::uint32_t kExtendedLeaves = 0x80000000u;
constexpr std::uint32_t kExtendedFeatures = 0x80000001u;

}  // namespace

std::uint32_t DecodeProcessorFeatures(std::uint32_t leaf1_edx, std::uint32_t leaf1_ecx,
                                      std::uint32_t highest_extended_leaf,
                                      std::uint32_t extended_edx) {
  std::uint32_t flags = 0;
  for (const FeatureBit& entry : kLeaf1Bits) {
    const std::uint32_t reg = entry.in_ecx ? leaf1_ecx : leaf1_edx;
    if ((reg >> entry.bit) & 1u) flags |= entry.flag;
  }
  // The 3DNow! bit is only meaningful when the processor has a leaf above
  // the extended-features one, as the processors that had 3DNow! all did.
  if (highest_extended_leaf > kExtendedFeatures && ((extended_edx >> 31) & 1u)) {
    flags |= kFeature3DNow;
  }
  return flags;
}

std::uint32_t ReadProcessorFeatures() {
  std::uint32_t leaf1[4];
  RunCpuid(1, leaf1);
  std::uint32_t extended[4];
  RunCpuid(kExtendedLeaves, extended);
  std::uint32_t extended_features[4] = {0, 0, 0, 0};
  if (extended[0] > kExtendedFeatures) RunCpuid(kExtendedFeatures, extended_features);
  std::uint32_t flags = DecodeProcessorFeatures(leaf1[3], leaf1[2], extended[0], extended_features[3]);
#if defined(__i386__) || defined(__x86_64__)
  // The compiler's check also asks whether the system saves the wide
  // registers, which the CPUID bit alone does not say.
  if (__builtin_cpu_supports("avx2")) flags |= kFeatureAvx2;
#endif
  return flags;
}

}  // namespace pw::engine
