// The simulated scanner of one scan run: served in this process and installed while it lives.
#include "simulated_device.h"

#include <stdexcept>

#include "device_installer.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"

namespace pw::scan {

namespace {

// A serial that an installed scanner answers to is that scanner's: the
// built-in simulator neither takes it over nor fails on it with an install error.
void RefuseServedSerial(const std::string& serial) {
  for (const stillimage::DeviceInterface& found : stillimage::EnumerateDeviceInterfaces(stillimage::Which::All).devices) {
    if (found.address.serial != serial) continue;
    if (found.backend != stillimage::Backend::Simulator) {
      throw std::runtime_error("the serial " + serial + " belongs to an installed USB scanner: scan it with --device " +
                               serial);
    }
    if (found.status == stillimage::NodeStatus::Started) {
      throw std::runtime_error("a running pw5150-simd serves the simulated scanner " + serial +
                               ": scan it with --device " + serial + ", or choose another --serial");
    }
  }
}

}  // namespace

SimulatedDevice::SimulatedDevice(const ScanOptions& options) {
  RefuseServedSerial(options.serial);
  simscanner::DeviceOptions device;
  device.serial = options.serial;
  server_ = std::make_unique<simscanner::SimServer>(device);
  server_->LoadSheets(std::vector<simscanner::SheetSpec>(options.sheets));

  devinstall::InstallRequest request;
  request.backend = stillimage::Backend::Simulator;
  request.address.serial = options.serial;
  const devinstall::InstallResult installed = devinstall::Install(request);
  if (installed.error == win::ERROR_SUCCESS) {
    installed_here_ = true;
    path_ = installed.path;
    return;
  }
  // Installed by an earlier run: use that entry as it is.
  for (const stillimage::DeviceInterface& found : stillimage::EnumerateDeviceInterfaces(stillimage::Which::All).devices) {
    if (found.address.serial == options.serial && found.backend == stillimage::Backend::Simulator) {
      path_ = found.path;
      return;
    }
  }
  throw std::runtime_error("cannot install the simulated scanner: " + installed.message);
}

SimulatedDevice::~SimulatedDevice() {
  if (installed_here_) {
    devinstall::RemoveRequest request;
    request.path = path_;
    devinstall::Remove(request);
  }
}

}  // namespace pw::scan
