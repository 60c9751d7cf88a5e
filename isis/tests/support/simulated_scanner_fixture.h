// A test of the CORVANE plug-in in the ISIS host stand-in on the real engine and one simulated scanner.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "isishost/isis_host.h"
#include "simscanner/sim_server.h"

namespace pw::isis::testing {

inline constexpr const char* kSimulatedSerial = "ISIS0001";

class SimulatedScanner : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::uint32_t warmup_reads_ = 2;  // lamp-status reads that answer "warming up"
  std::unique_ptr<simscanner::SimServer> server_;
  std::unique_ptr<IsisHost> host_;
  std::filesystem::path trace_;
};

}  // namespace pw::isis::testing
