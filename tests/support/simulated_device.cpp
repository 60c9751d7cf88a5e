// Installing the simulated scanner in a test's registry.
#include "testing/simulated_device.h"

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"

namespace pw::testing {

// Registers the simulated scanner with the given serial under the instance key named in `keys`,
// and returns the device path built from the simulator's vendor id, product id and serial.
// Creating the key, then writing the symbolic name, the simulator backend and, when
// `keys.hal_model` is set, HAL_MODEL run in that order. The first call that does not return
// ERROR_SUCCESS stops the sequence and yields nullopt.
std::optional<std::string> InstallSimulatedDevice(const std::string& serial, const SimulatedDeviceKeys& keys) {
  const std::string path = stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, serial});
  registry::Key key;
  if (key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(keys.instance)) != win::ERROR_SUCCESS ||
      key.SetString(stillimage::kSymbolicNameValue, path) != win::ERROR_SUCCESS ||
      key.SetString(stillimage::kBackendValue, stillimage::BackendName(stillimage::Backend::Simulator)) !=
          win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (keys.hal_model && key.SetString("HAL_MODEL", "PW5150") != win::ERROR_SUCCESS) return std::nullopt;
  return path;
}

}  // namespace pw::testing
