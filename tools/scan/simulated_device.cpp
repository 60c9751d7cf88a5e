// The simulated scanner of one scan run: served in this process and installed while it lives.
#include "simulated_device.h"

#include <chrono>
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
  std::vector<simscanner::SheetSpec> sheets(options.sheets);
  if (options.fault_sheet >= 1 && options.fault_sheet <= sheets.size()) {
    simscanner::SheetSpec& sheet = sheets[options.fault_sheet - 1];
    switch (options.fault) {
      case DemoFault::Jam: sheet.jam_at = sheet.length / 2; break;
      case DemoFault::Multifeed: sheet.multifeed_at = sheet.length / 2; break;
      case DemoFault::Skew: sheet.skew_at = sheet.length / 3; break;
      case DemoFault::None:
      case DemoFault::Unplug: break;  // pulled by the scan command mid-page
    }
  }
  server_->LoadSheets(sheets);
  if (options.fault == DemoFault::Unplug) {
    const std::uint32_t left_when_picked = options.sheets - options.fault_sheet;
    unplugger_ = std::jthread([this, left_when_picked](std::stop_token stop) {
      while (!stop.stop_requested()) {
        const simscanner::DeviceStatus status = server_->Status();
        if (status.scanning && status.feeder_sheets <= left_when_picked) {
          server_->Unplug();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }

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
  if (unplugger_.joinable()) {
    unplugger_.request_stop();
    unplugger_.join();
  }
  if (installed_here_) {
    devinstall::RemoveRequest request;
    request.path = path_;
    devinstall::Remove(request);
  }
}

}  // namespace pw::scan
