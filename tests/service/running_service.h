// The tests' fixture of a HAL service copy running as a service next to a pw5150-simd, on a private bus.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "running_service_stack.h"

namespace pw::testing {

// The running-service stack for one test, installed in the test's own root:
// each step that fails fails the test, saying which step it was.
class RunningServiceTest : public ::testing::Test, protected RunningServiceStack {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the copy and waits until its device-online event is `online` and
  // it serves its name on the bus (a call before would make the bus start a copy).
  void StartService(bool online = true);
  // One control command to the simulator daemon ("unplug", "load 2", ...).
  void SendToSimulator(const std::string& command);
};

}  // namespace pw::testing
