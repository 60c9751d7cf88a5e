// The installed scanner a scan names (--device SERIAL, or the only one with --installed), found through the device layer.
#include "installed_scanner.h"

#include <stdexcept>

#include "platform/win_error.h"

namespace pw::scan {

namespace {

std::string SerialList(const std::vector<stillimage::DeviceInterface>& devices) {
  std::string list;
  for (const auto& device : devices) list += (list.empty() ? "" : ", ") + device.address.serial;
  return list;
}

std::string NotAttached(const stillimage::DeviceInterface& device) {
  const std::string& serial = device.address.serial;
  if (device.backend == stillimage::Backend::Simulator) {
    return "the simulated scanner " + serial + " is installed but no pw5150-simd serves it: start one with\n"
           "  pw5150-simd --serial " + serial + " --exec \"load 3\" &";
  }
  if (device.status == stillimage::NodeStatus::Problem) {
    return "the scanner " + serial + " is attached but cannot be opened: check that your account may use its "
           "USB device node (the udev rule installed with the stack gives the scanner group and the seat's user access)";
  }
  return "the scanner " + serial + " is installed but not attached: check its USB cable and power";
}

}  // namespace

stillimage::DeviceInterface FindInstalledScanner(const std::string& serial) {
  const stillimage::Enumeration installed = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  if (installed.error != win::ERROR_SUCCESS && installed.error != win::ERROR_FILE_NOT_FOUND) {
    throw std::runtime_error("the installed scanners cannot be read from the registry (error " +
                             std::to_string(installed.error) + ")");
  }
  const auto& devices = installed.devices;
  if (devices.empty()) {
    throw std::runtime_error("no scanner is installed: install one with pw5150-devinstall install (see --help)");
  }
  const stillimage::DeviceInterface* chosen = nullptr;
  if (serial.empty()) {
    if (devices.size() > 1) {
      throw std::runtime_error("several scanners are installed (" + SerialList(devices) +
                               "): name one with --device SERIAL");
    }
    chosen = &devices.front();
  } else {
    for (const auto& device : devices) {
      if (device.address.serial == serial) chosen = &device;
    }
    if (chosen == nullptr) {
      throw std::runtime_error("no installed scanner has the serial " + serial + " (installed: " +
                               SerialList(devices) + ")");
    }
  }
  if (chosen->status != stillimage::NodeStatus::Started) throw std::runtime_error(NotAttached(*chosen));
  return *chosen;
}

}  // namespace pw::scan
