// The simulated scanner's instance key in the test's registry, as the device layer finds a scanner.
#pragma once

#include <optional>
#include <string>

namespace pw::testing {

struct SimulatedDeviceKeys {
  std::string instance = "0000";
  // The model value the HAL reads; only the tests whose scans go through the HAL need it.
  bool hal_model = false;
};

// Writes the instance key under $PW5150_ROOT: the simulator's device path for
// `serial` as its symbolic name and the simulator as its backend. The device
// path, or nothing when a value could not be written.
std::optional<std::string> InstallSimulatedDevice(const std::string& serial, const SimulatedDeviceKeys& keys = {});

}  // namespace pw::testing
