// The installed scanner a scan names (--device SERIAL, or the only one with --installed), found through the device layer.
#include "installed_scanner.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "hal/coclasses.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/sim_server_account.h"
#include "platform/win_error.h"
#include "scan_shared_objects.h"
#include "support/util/device_on.h"
#include "support/util/search_path.h"

namespace pw::scan {

namespace {

// Joins the serials with ", " in enumeration order. The separator goes in only once the list holds
// text, so an empty vector gives an empty string.
std::string SerialList(const std::vector<stillimage::DeviceInterface>& devices) {
  std::string list;
  for (const auto& device : devices) list += (list.empty() ? "" : ", ") + device.address.serial;
  return list;
}

// Builds the message for a device that is not started. A simulated device gets the
// foreign-simulator description when there is one, else a hint to start pw5150-simd. Any other
// device with Problem status is blamed on access to its device node, and every other status on
// cable and power.
std::string NotAttached(const stillimage::DeviceInterface& device) {
  const std::string& serial = device.address.serial;
  if (device.backend == stillimage::Backend::Simulator) {
    if (std::string foreign = stillimage::DescribeForeignSimulator(device.path); !foreign.empty()) return foreign;
    return "the simulated scanner " + serial + " is installed but no pw5150-simd serves it: start one with\n"
           "  pw5150-simd --serial " + serial + " --exec \"load 3\" &";
  }
  if (device.status == stillimage::NodeStatus::Problem) {
    return "the scanner " + serial + " is attached but cannot be opened: check that your account may use its "
           "USB device node (the udev rule installed with the stack gives the scanner group and the seat's user access)";
  }
  return "the scanner " + serial + " is installed but not attached: check its USB cable and power";
}

// What starts the copy as a service: the service manager on an installed
// system, the copy run with no switch under a root of its own.
std::string ServiceStart(const std::string& copy, const std::string& instance, std::size_t digit) {
  const char* root = std::getenv("PW5150_ROOT");
  if (root != nullptr && root[0] != '\0') return (support::ProgramFilesFolder() / copy).string() + " run with no switch";
  return "sudo systemctl start pw5150hs@" + instance + "_" + std::to_string(digit) + ".service";
}

}  // namespace

std::string OfflineToServiceCopy(const com::CLSID& service) {
  // The digit is the service's index in kScannerCoclasses. A CLSID not in that table leaves digit
  // at size(), and the function returns empty.
  std::size_t digit = 0;
  while (digit < hal::kScannerCoclasses.size() && hal::kScannerCoclasses[digit] != service) ++digit;
  if (digit == hal::kScannerCoclasses.size()) return {};
  // Skips every device whose key cannot be opened, has no HAL_CLSID or names another coclass. The
  // first device that matches decides the answer.
  for (const stillimage::DeviceInterface& device : stillimage::EnumerateDeviceInterfaces(stillimage::Which::All).devices) {
    registry::Key key;
    std::string text;
    if (key.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(device.instance), registry::KEY_READ) !=
            win::ERROR_SUCCESS ||
        key.GetString("HAL_CLSID", text) != win::ERROR_SUCCESS || com::ParseGuid(std::string_view(text)) != service) {
      continue;
    }
    // The checks run in order: online gives empty, then a missing event, then not started, and
    // only then the advice to run the copy as a service.
    if (support::IsDeviceOn(device.path)) return {};
    // No copy could set an event that is not there: root's set-up makes it.
    if (std::string missing = MissingOnlineEvent(device.path); !missing.empty()) return missing;
    if (device.status != stillimage::NodeStatus::Started) return NotAttached(device);
    const std::string copy = "PW5150HS_" + device.instance + "_" + std::to_string(digit);
    return "the scanner " + device.address.serial + " counts as offline to its HAL service copy " + copy +
           ": only a copy running as a service watches its scanner and marks it present, and a copy the bus "
           "starts by itself runs as a plain local server. Start " + copy + " as a service (" +
           ServiceStart(copy, device.instance, digit) + ") once no copy is on the bus (a copy the bus started ends 5 "
           "seconds after its last client), then scan again";
  }
  return {};
}

stillimage::DeviceInterface FindInstalledScanner(const std::string& serial) {
  const stillimage::Enumeration installed = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  // ERROR_FILE_NOT_FOUND counts as no scanners rather than a failure. It reaches the empty-list
  // message below.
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
    // The loop does not stop at a match, so with duplicate serials the last matching device wins.
    // The comparison is exact.
    for (const auto& device : devices) {
      if (device.address.serial == serial) chosen = &device;
    }
    if (chosen == nullptr) {
      throw std::runtime_error("no installed scanner has the serial " + serial + " (installed: " +
                               SerialList(devices) + ")");
    }
  }
  // A named or sole scanner is still refused unless its status is Started. The thrown text is the
  // same one NotAttached gives for the service-copy case.
  if (chosen->status != stillimage::NodeStatus::Started) throw std::runtime_error(NotAttached(*chosen));
  return *chosen;
}

}  // namespace pw::scan
