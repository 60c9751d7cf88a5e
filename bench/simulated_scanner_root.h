// A benchmark's private root with one simulated scanner running and installed in its registry.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/sim_server.h"
#include "temporary_root.h"

namespace pw::bench {

class SimulatedScannerRoot {
 public:
  // Points $PW5150_ROOT at a fresh temporary folder, starts the simulator and
  // writes its instance key; throws std::runtime_error when any step fails.
  SimulatedScannerRoot() {
    server_ = std::make_unique<simscanner::SimServer>();
    path_ = stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, server_->options().serial});
    registry::Key key;
    if (key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000")) != win::ERROR_SUCCESS ||
        key.SetString(stillimage::kSymbolicNameValue, path_) != win::ERROR_SUCCESS ||
        key.SetString(stillimage::kBackendValue, stillimage::BackendName(stillimage::Backend::Simulator)) !=
            win::ERROR_SUCCESS) {
      throw std::runtime_error("cannot install the simulated scanner");
    }
  }
  ~SimulatedScannerRoot() { server_.reset(); }
  SimulatedScannerRoot(const SimulatedScannerRoot&) = delete;
  SimulatedScannerRoot& operator=(const SimulatedScannerRoot&) = delete;

  simscanner::SimServer& server() { return *server_; }
  const std::string& path() const { return path_; }

 private:
  TemporaryRoot root_;  // first: made before the simulator starts, removed after it stopped
  std::unique_ptr<simscanner::SimServer> server_;
  std::string path_;
};

}  // namespace pw::bench
