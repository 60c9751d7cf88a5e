// CPUID feature flags against the compiler's own detection, and the time-stamp counter.
#include <gtest/gtest.h>

#include <thread>

#include "platform/system/processor.h"

namespace pw::platform {
namespace {

#if defined(__i386__) || defined(__x86_64__)
TEST(ProcessorTest, FeatureFlagsAgreeWithTheCompilersDetection) {
  __builtin_cpu_init();
  const std::uint32_t flags = ProcessorFeatures();
  const struct {
    ProcessorFeature flag;
    bool expected;
  } cases[] = {
      {kFeatureMmx, __builtin_cpu_supports("mmx") != 0},     {kFeatureSse, __builtin_cpu_supports("sse") != 0},
      {kFeatureSse2, __builtin_cpu_supports("sse2") != 0},   {kFeatureSse3, __builtin_cpu_supports("sse3") != 0},
      {kFeatureSsse3, __builtin_cpu_supports("ssse3") != 0}, {kFeatureSse41, __builtin_cpu_supports("sse4.1") != 0},
      {kFeatureSse42, __builtin_cpu_supports("sse4.2") != 0},
  };
  for (const auto& c : cases) EXPECT_EQ((flags & c.flag) != 0, c.expected) << std::hex << c.flag;
#if defined(__x86_64__)
  // Every x86-64 processor has these.
  EXPECT_EQ(flags & (kFeatureMmx | kFeatureSse | kFeatureSse2), kFeatureMmx | kFeatureSse | kFeatureSse2);
#endif
  // Leaf 0 names the vendor in EBX, EDX, ECX.
  const auto leaf0 = CpuId(0);
  EXPECT_GE(leaf0[0], 1u);
  EXPECT_NE(leaf0[1], 0u);
}
#endif

TEST(ProcessorTest, TimeStampCounterAdvances) {
  const std::uint64_t before = ReadTimeStampCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(ReadTimeStampCounter(), before);
}

}  // namespace
}  // namespace pw::platform
