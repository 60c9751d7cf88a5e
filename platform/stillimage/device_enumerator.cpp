// Enumeration of the installed still-image devices from their instance keys.
#include "platform/stillimage/device_enumerator.h"

#include <algorithm>
#include <memory>

#include "platform/registry/registry.h"
#include "platform/stillimage/device_file.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "sim/sim_device_file.h"
#include "usb/usb_device.h"

namespace pw::platform::stillimage {

namespace {

// Reads one instance key; an empty reason means it is usable.
std::string ReadInstance(const registry::Key& key, DeviceInterface& device) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> raw;
  // The value is queried first so that a missing value, an unreadable value and a value of the
  // wrong type each get their own reason before GetString reads it.
  const std::uint32_t found = key.QueryValue(kSymbolicNameValue, type, raw);
  if (found == win::ERROR_FILE_NOT_FOUND) return "SymbolicName is missing";
  if (found != win::ERROR_SUCCESS) return "SymbolicName cannot be read";
  // Only REG_SZ and REG_EXPAND_SZ are accepted. The GetString call fills device.path, which the
  // parse below then checks.
  if ((type != registry::REG_SZ && type != registry::REG_EXPAND_SZ) ||
      key.GetString(kSymbolicNameValue, device.path) != win::ERROR_SUCCESS) {
    return "SymbolicName is not a string";
  }
  const auto address = ParseDevicePath(device.path);
  if (!address) return "SymbolicName is not a still-image USB device path: " + device.path;
  device.address = *address;

  std::string backend;
  // Unlike the display values, the backend is required, and unknown text is reported with the text
  // it held.
  if (key.GetString(kBackendValue, backend) != win::ERROR_SUCCESS) return "DeviceBackend is missing";
  const auto parsed = ParseBackendName(backend);
  if (!parsed) return "DeviceBackend names no known backend: " + backend;
  device.backend = *parsed;

  // Display values are optional: their absence is the caller's to judge.
  key.GetString(kFriendlyNameValue, device.friendly_name);
  key.GetString(kDeviceInstanceIdValue, device.device_instance_id);
  // The hardware id is rebuilt from the parsed path's ids, not read from the key.
  device.hardware_id = HardwareId(address->vendor_id, address->product_id);
  // An empty reason marks the instance as usable.
  return {};
}

}  // namespace

// Libusb devices are probed directly. Simulated ones are opened as a device file, which takes a
// pooled connection or greets a new one. On success the file is dropped at return, and its
// destructor hands the connection back to the pool.
NodeStatus ProbeStatus(const DeviceInterface& device) {
  if (device.backend == Backend::Libusb) return usb::UsbDevice::Probe(device.address);
  std::unique_ptr<DeviceFile> file;
  const std::uint32_t error =
      sim::SimDeviceFile::Open(device.path, device.address, wire::SocketPath(device.address.serial), file);
  if (error == win::ERROR_SUCCESS) return NodeStatus::Started;
  // ERROR_DEVICE_NOT_CONNECTED, which Greet also returns when another device answers on the
  // socket, counts as NotPresent. Every other error counts as Problem.
  return error == win::ERROR_DEVICE_NOT_CONNECTED ? NodeStatus::NotPresent : NodeStatus::Problem;
}

Enumeration EnumerateDeviceInterfaces(Which which) {
  Enumeration result;
  registry::Key class_key;
  result.error = class_key.Open(registry::HKEY_LOCAL_MACHINE, kClassKeyPath, registry::KEY_READ);
  // When the class key cannot be opened, only the error is set, with no devices and nothing
  // skipped.
  if (result.error != win::ERROR_SUCCESS) return result;

  std::vector<std::string> names;
  for (std::uint32_t index = 0;; ++index) {
    std::u16string name16;
    const std::uint32_t error = class_key.EnumKey(index, name16);
    // Enumeration stops at ERROR_NO_MORE_ITEMS. Another error is recorded, but the names collected
    // so far are still processed below.
    if (error == win::ERROR_NO_MORE_ITEMS) break;
    if (error != win::ERROR_SUCCESS) {
      result.error = error;
      break;
    }
    // A name that does not convert becomes "?". IsInstanceName rejects it, so it shows up in
    // skipped.
    names.push_back(platform::Utf16ToUtf8(name16).value_or("?"));
  }
  // Instance order is the order of the names, whatever order the store keeps.
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    if (!IsInstanceName(name)) {
      result.skipped.push_back({name, "not a device instance key"});
      continue;
    }
    registry::Key key;
    if (key.Open(class_key, name, registry::KEY_READ) != win::ERROR_SUCCESS) {
      result.skipped.push_back({name, "the key cannot be opened"});
      continue;
    }
    DeviceInterface device;
    device.instance = name;
    device.driver_key = DriverKeyName(name);
    if (std::string reason = ReadInstance(key, device); !reason.empty()) {
      result.skipped.push_back({name, std::move(reason)});
      continue;
    }
    device.status = ProbeStatus(device);
    // With Which::Present, devices that are not Started are left out silently rather than listed
    // as skipped.
    if (which == Which::Present && device.status != NodeStatus::Started) continue;
    result.devices.push_back(std::move(device));
  }
  return result;
}

// Walks the keys in the store's order, unsorted, and stops at the first readable instance whose
// SymbolicName equals path ignoring case. Invalid keys are passed over silently. No probe is made,
// so the status field keeps its default. Any enumeration error, the end of the list included,
// gives false.
bool FindDeviceInterface(std::string_view path, DeviceInterface& device) {
  registry::Key class_key;
  if (class_key.Open(registry::HKEY_LOCAL_MACHINE, kClassKeyPath, registry::KEY_READ) != win::ERROR_SUCCESS) {
    return false;
  }
  for (std::uint32_t index = 0;; ++index) {
    std::u16string name16;
    if (class_key.EnumKey(index, name16) != win::ERROR_SUCCESS) return false;
    // A name that does not convert becomes empty and then fails IsInstanceName.
    const std::string name = platform::Utf16ToUtf8(name16).value_or(std::string());
    registry::Key key;
    if (!IsInstanceName(name) || key.Open(class_key, name, registry::KEY_READ) != win::ERROR_SUCCESS) continue;
    DeviceInterface candidate;
    candidate.instance = name;
    candidate.driver_key = DriverKeyName(name);
    if (!ReadInstance(key, candidate).empty() || !platform::EqualsIgnoringCase(candidate.path, path)) continue;
    device = std::move(candidate);
    return true;
  }
}

}  // namespace pw::platform::stillimage
