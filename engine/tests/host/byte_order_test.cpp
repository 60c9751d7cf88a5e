// Byte-order swaps and processor queries.
#include "host/byte_order.h"
#include "host/processor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pw::engine {
namespace {

TEST(ByteOrder, SwapsUseOnlyTheirWidth) {
  EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
  // Swap16 receives a 32-bit value but swaps only its low 16 bits: 0x5678 becomes 0x7856 and the
  // high half is dropped.
  EXPECT_EQ(Swap16(0x12345678u), 0x7856u);

  std::uint16_t v16 = 0xA1B2;
  Swap16InPlace(&v16);
  EXPECT_EQ(v16, 0xB2A1);

  std::uint32_t v32 = 0x01020304u;
  Swap32InPlace(&v32);
  EXPECT_EQ(v32, 0x04030201u);

  // Comparing bytes instead of a constant keeps the 64-bit check the same on hosts of either byte
  // order.
  const std::uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::uint8_t want[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  std::uint64_t v64 = 0;
  std::memcpy(&v64, in, 8);
  Swap64InPlace(&v64);
  EXPECT_EQ(std::memcmp(&v64, want, 8), 0);
}

TEST(Processor, CpuidAlwaysAnswersZero) {
  std::uint32_t regs[4] = {1, 1, 1, 1};
  for (std::uint32_t leaf : {0u, 1u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    // The answer is 0 for every leaf tried, including leaves beyond any processor's highest.
    EXPECT_EQ(RunCpuid(leaf, regs), 0) << leaf;
  }
#if defined(__i386__) || defined(__x86_64__)
  RunCpuid(0, regs);
  EXPECT_GE(regs[0], 1u);  // every processor that runs this has leaf 1
#endif
  // Two reads in a row must never go backwards.
  const std::uint64_t a = ReadTimeStamp();
  const std::uint64_t b = ReadTimeStamp();
  EXPECT_GE(b, a);
}

}  // namespace
}  // namespace pw::engine
