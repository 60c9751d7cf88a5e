// The ability record of a device whose INQUIRY bytes 36..159 are all zero, through the export.
#include <gtest/gtest.h>

#include <algorithm>

#include "device_session/engine_state.h"
#include "pw5150/pw5150.h"
#include "pw5150/ability.h"
#include "support/sim_engine_fixture.h"

namespace pw::engine {
namespace {

using AbilityOfZeroInquiry = testing::SimEngineTest;

TEST_F(AbilityOfZeroInquiry, NoCapability3Flags) {
  OpenScanner();
  std::fill(Engine().inquiry.begin() + 36, Engine().inquiry.begin() + 160, 0);
  pw5150::ScannerAbilityEx record{};
  ASSERT_EQ(GetScannerAbilityEx(&record), 1);
  EXPECT_EQ(+record.ScannerCapability3, 0u);
  EXPECT_EQ(+record.ScannerCapability2, 0x80000u);
}

}  // namespace
}  // namespace pw::engine
