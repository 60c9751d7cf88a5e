// The device entry and the engine link of a simulated ISIS site.
#include "isishost/simulated_site.h"

#include <fstream>
#include <stdexcept>

#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"
#include "support/util/search_path.h"

namespace pw::isis {

void InstallSimulatedDevice(const std::string& serial, const std::string& instance, const std::string& friendly_name) {
  registry::Key device;
  // The key is created in the machine-wide hive under the still-image instance `instance`. Only a
  // failure to create it throws.
  if (device.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance)) != win::ERROR_SUCCESS) {
    throw std::runtime_error("cannot write the still-image device key " + instance);
  }
  // The symbolic name is the device path built from the simulator's vendor and product ids and
  // `serial`.
  device.SetString(stillimage::kSymbolicNameValue,
                   stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, serial}));
  device.SetString(stillimage::kBackendValue, stillimage::BackendName(stillimage::Backend::Simulator));
  device.SetString(stillimage::kFriendlyNameValue, friendly_name);
}

void LinkEngineIntoSystemFolder(const std::filesystem::path& library) {
  const auto folder = support::SystemFolder();
  std::filesystem::create_directories(folder);
  // create_symlink fails on an existing name, so any earlier file or link goes first. Removing a
  // missing one does not throw.
  std::filesystem::remove(folder / "libPW5150.so");
  std::filesystem::create_symlink(library, folder / "libPW5150.so");
}

void WriteDriverLabels(const std::string& text) {
  const auto folder = support::WindowsFolder() / "VEVEVEZ" / "SCANDRV" / "PW5150";
  std::filesystem::create_directories(folder);
  // trunc replaces any earlier labels file.
  std::ofstream file(folder / "advui.ini", std::ios::binary | std::ios::trunc);
  file << text;
  // Checked after writing, this catches a failed open as well as a failed write.
  if (!file) throw std::runtime_error("cannot write " + (folder / "advui.ini").string());
}

}  // namespace pw::isis
