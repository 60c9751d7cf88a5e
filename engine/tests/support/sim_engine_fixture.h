// A simulated scanner installed in the test's registry, for tests that drive the engine's exports.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "simscanner/sim_server.h"

namespace pw::engine::testing {

// Writes the class key of a simulated scanner with this serial.
void InstallSimulatedScanner(const std::string& instance, const std::string& serial);

class SimEngineTest : public ::testing::Test {
 protected:
  static constexpr const char* kSerial = "FRAME0001";

  void SetUp() override;
  // Leaves the engine as a fresh process finds it.
  void TearDown() override;

  // InitializeDriver and InitializeScanner; fails the test when either fails.
  void OpenScanner();

  simscanner::SimServer& server() { return *server_; }

  std::unique_ptr<simscanner::SimServer> server_;
};

}  // namespace pw::engine::testing
