// The simulated scanner of one scan run: served in this process and installed while it lives.
#pragma once

#include <memory>
#include <string>

#include "scan_options.h"
#include "simscanner/sim_server.h"

namespace pw::scan {

class SimulatedDevice {
 public:
  // Throws std::runtime_error with a message for the user when the simulator
  // cannot start or the device cannot be installed.
  explicit SimulatedDevice(const ScanOptions& options);
  ~SimulatedDevice();
  SimulatedDevice(const SimulatedDevice&) = delete;
  SimulatedDevice& operator=(const SimulatedDevice&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<simscanner::SimServer> server_;
  std::string path_;
  bool installed_here_ = false;
};

}  // namespace pw::scan
