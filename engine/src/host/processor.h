// Processor queries: the time-stamp counter and CPUID leaves.
#pragma once

#include <cstdint>

namespace pw::engine {

// The processor's 64-bit time-stamp counter (a steady nanosecond clock where
// the processor has none).
std::uint64_t ReadTimeStamp();

// Runs CPUID for `leaf` and stores EAX, EBX, ECX, EDX in `regs`; all four are 0
// on processors without CPUID or for leaves above the highest one. Returns 0.
int RunCpuid(std::uint32_t leaf, std::uint32_t regs[4]);

}  // namespace pw::engine
