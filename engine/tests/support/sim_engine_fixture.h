// The second rung of the engine tests' fixtures: the engine's life cycle on the simulated scanner.
#pragma once

#include "support/sim_scanner_fixture.h"

namespace pw::engine::testing {

class SimEngineTest : public SimScannerTest {
 protected:
  static constexpr const char* kSerial = "FRAME0001";

  SimEngineTest() : SimEngineTest(kSerial) {}
  explicit SimEngineTest(const char* serial);

  // Leaves the engine as a fresh process finds it.
  void TearDown() override;

  // InitializeDriver and InitializeScanner; fails the test when either fails.
  void OpenScanner();
};

}  // namespace pw::engine::testing
