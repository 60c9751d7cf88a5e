// The first rung of the engine tests' fixtures: a simulated scanner installed in the test's registry.
//
// The ladder: SimScannerTest (the scanner) <- SimTransportTest (a transport
// opened on it) and SimEngineTest (the engine's life cycle on it) <-
// OpenedEngineTest (the engine opened, with a recording transport beside it)
// <- SimJobTest (a wired scan job).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "simscanner/sim_server.h"

namespace pw::engine::testing {

// Writes the class key of a simulated scanner with this serial (instance "0000", "0001" ...).
void InstallSimulatedScanner(const std::string& instance, const std::string& serial);

class SimScannerTest : public ::testing::Test {
 protected:
  explicit SimScannerTest(const char* serial) : serial_(serial) {}

  // Starts the scanner and installs it as instance "0000".
  void SetUp() override;
  void TearDown() override { server_.reset(); }

  simscanner::SimServer& server() { return *server_; }

  std::unique_ptr<simscanner::SimServer> server_;

 private:
  const char* serial_;
};

}  // namespace pw::engine::testing
