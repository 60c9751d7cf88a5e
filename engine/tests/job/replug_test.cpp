// Unplugging between two exports, through the exports: a replugged scanner is found again, a gone one reads "not connected".
#include <gtest/gtest.h>

#include <cstdint>

#include "pw5150/pw5150.h"
#include "status/status_pair.h"
#include "support/sim_engine_fixture.h"

namespace pw::engine {
namespace {

using ReplugBetweenExports = testing::SimEngineTest;

TEST_F(ReplugBetweenExports, ReplugIsFoundAgainAtTheNextExport) {
  OpenScanner();
  std::uint8_t status = 0;
  ASSERT_EQ(GetADFStatus(&status), 1);
  server().Unplug();
  server().Replug();
  EXPECT_EQ(GetADFStatus(&status), 1) << "status " << LastStatus() << " error " << LastError();
}

TEST_F(ReplugBetweenExports, ScannerGoneForGoodIsNotConnected) {
  OpenScanner();
  std::uint8_t status = 0;
  ASSERT_EQ(GetADFStatus(&status), 1);
  server().Unplug();
  EXPECT_EQ(GetADFStatus(&status), 0);
  EXPECT_EQ(LastStatus(), 129u);
  EXPECT_EQ(LastError(), 2019u);
}

}  // namespace
}  // namespace pw::engine
