// Processor feature flags the image-process stages consult.
#pragma once

#include <cstdint>

namespace pw::engine {

inline constexpr std::uint32_t kFeatureMmx = 0x01;
inline constexpr std::uint32_t kFeature3DNow = 0x02;
inline constexpr std::uint32_t kFeatureSse = 0x04;
inline constexpr std::uint32_t kFeatureSse2 = 0x08;
inline constexpr std::uint32_t kFeatureSse3 = 0x10;
inline constexpr std::uint32_t kFeatureSsse3 = 0x20;
inline constexpr std::uint32_t kFeatureSse41 = 0x40;
inline constexpr std::uint32_t kFeatureSse42 = 0x80;
// The engine's own flag beyond the CPUID leaf-1 ones above: AVX2 with the
// system saving its registers. ReadProcessorFeatures sets it;
// DecodeProcessorFeatures, which reads leaf 1 only, never does.
inline constexpr std::uint32_t kFeatureAvx2 = 0x100;

// The flags from CPUID leaves 1, 0x80000000 and 0x80000001, and kFeatureAvx2.
std::uint32_t ReadProcessorFeatures();

// The flags for the given CPUID answers (EDX and ECX of leaf 1, the highest
// extended leaf, EDX of leaf 0x80000001, read only when that leaf exists).
std::uint32_t DecodeProcessorFeatures(std::uint32_t leaf1_edx, std::uint32_t leaf1_ecx,
                                      std::uint32_t highest_extended_leaf,
                                      std::uint32_t extended_edx);

}  // namespace pw::engine
