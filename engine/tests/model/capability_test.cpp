// Capability sets and the PW5150's capabilities.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "model/capability_set.h"
#include "model/pw5150_model.h"

namespace pw::engine {
namespace {

TEST(CapabilityTest, PW5150HasExactlyItsListedCapabilities) {
  const CPW5150 model;
  // The loop checks every number below 200, so an extra capability fails the test just as a
  // missing one does.
  const std::set<std::uint32_t> listed = {9, 10, 11, 13, 17, 20, 30, 31, 36, 37, 38, 40, 61};
  for (std::uint32_t n = 0; n < 200; ++n) {
    EXPECT_EQ(model.HasCapability(n), listed.count(n) == 1) << n;
  }
  EXPECT_TRUE(model.HasCapability(40));
  EXPECT_FALSE(model.HasCapability(46));
  // The largest 32-bit number must answer false, like any number the model does not list.
  EXPECT_FALSE(model.HasCapability(0xFFFFFFFFu));
}

TEST(CapabilityTest, ListEndsAtZeroAndAbsentSetAnswersFalse) {
  // The set is kept as a 64-bit mask. 5 and 63 set their bits. 64 falls outside bits 0..63 and is
  // dropped. The 0 ends the list, so the 7 after it is never read.
  const CapabilitySet set({5, 63, 64, 0, 7});
  EXPECT_TRUE(set.Has(5));
  EXPECT_TRUE(set.Has(63));
  EXPECT_FALSE(set.Has(64));  // past the 8 bytes: left out
  EXPECT_FALSE(set.Has(7));   // after the end mark
  EXPECT_EQ(set.bits(), (std::uint64_t{1} << 5) | (std::uint64_t{1} << 63));

  // An empty list, and a list holding only the end mark, both make a set that does not exist, and
  // such a set answers false for every number.
  const CapabilitySet none({});
  EXPECT_FALSE(none.exists());
  const CapabilitySet empty({0});
  EXPECT_FALSE(empty.exists());
  for (std::uint32_t n : {0u, 1u, 40u, 63u}) EXPECT_FALSE(empty.Has(n));
}

TEST(CapabilityTest, FamilyDefaults) {
  CPW5150 model;
  EXPECT_FALSE(model.GetSpeedFlag());
  model.SetSpeedFlag(true);
  EXPECT_TRUE(model.GetSpeedFlag());
  EXPECT_FALSE(model.GetDeMuxOption());  // neither 23 nor 24
  EXPECT_EQ(model.GetDuplexMultifeedPolicy(), 0u);
  // These are the model's values when nothing has been set; only the speed flag changes, through
  // its setter.
  EXPECT_EQ(model.GetFlashReadType(), 3);
  EXPECT_TRUE(model.GetScanStartFlag());
}

TEST(CapabilityTest, NvmCopyIsKept) {
  CPW5150 model;
  std::uint8_t nvm[128];
  for (int i = 0; i < 128; ++i) nvm[i] = static_cast<std::uint8_t>(i * 3);
  // The test fills 128 bytes with i*3, which wraps past 255 (byte 100 is 44), so a copy of the
  // wrong span or in the wrong order would fail the compare against these bytes.
  model.SetNVMCopy(nvm);
  EXPECT_EQ(std::memcmp(model.nvm_copy().data(), nvm, sizeof nvm), 0);
}

}  // namespace
}  // namespace pw::engine
