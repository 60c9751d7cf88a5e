// The HAL service copy registered for an installed scanner, which its clients reach over the bus.
#include "service_copy.h"

#include <stdexcept>
#include <string_view>

#include "hal/coclasses.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"
#include "service_digit.h"

namespace pw::scan {

namespace {

// Used only in the error text: it names the scanner by serial when an enumerated device has this
// instance, and otherwise says that no installed scanner has it.
std::string ScannerWords(const std::string& instance) {
  for (const auto& device : stillimage::EnumerateDeviceInterfaces(stillimage::Which::All).devices) {
    if (device.instance == instance) return "the scanner " + device.address.serial + " (instance " + instance + ")";
  }
  return "instance " + instance + ", which no installed scanner has";
}

}  // namespace

// A device key that cannot be opened, a HAL_CLSID that cannot be read, and text that does not
// parse as a GUID each give nullopt, not an error.
std::optional<com::CLSID> RegisteredServiceCopy(const std::string& instance) {
  registry::Key device;
  std::string text;
  if (device.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance), registry::KEY_READ) !=
          win::ERROR_SUCCESS ||
      device.GetString("HAL_CLSID", text) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::optional<com::CLSID> clsid = com::ParseGuid(std::string_view(text));
  if (!clsid) return std::nullopt;
  // The position of the class among hal::kScannerCoclasses picks the registered copy to look up; a
  // class not in the list leaves digit equal to the list's size.
  std::size_t digit = 0;
  while (digit < hal::kScannerCoclasses.size() && hal::kScannerCoclasses[digit] != *clsid) ++digit;
  const std::optional<devinstall::RegisteredCopy> copy = devinstall::RegisteredCopyOf(digit);
  if (!copy) return std::nullopt;
  // A copy serves the device its own name gives: one of another scanner
  // would scan that scanner's feeder.
  if (copy->instance != instance) {
    // The message names both instances and the command that registers this scanner's own copy.
    throw std::runtime_error("the HAL service class that this scanner's key names is registered for " +
                             copy->name + ", the copy of " + ScannerWords(copy->instance) +
                             ", not for this scanner (instance " + instance +
                             "): register the scanner's own copy with sudo pw5150-devinstall hal --instance " +
                             instance);
  }
  // The class returned is the one parsed from the device key, which the copy has just been checked
  // to serve.
  return clsid;
}

}  // namespace pw::scan
