// Installing, listing and removing still-image devices in the registry's class key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/device_path.h"

namespace pw::devinstall {

inline constexpr std::uint16_t kDefaultVendorId = 0xF0E5;
inline constexpr std::uint16_t kDefaultProductId = 0x5150;
inline constexpr std::string_view kDefaultFriendlyName = "Quillon Pagewell 5150";
inline constexpr std::string_view kDefaultModelFolder = "PW5150";

struct InstallRequest {
  stillimage::Backend backend = stillimage::Backend::Simulator;
  stillimage::UsbAddress address{kDefaultVendorId, kDefaultProductId, ""};
  // Empty: the model's name, numbered " #2", " #3" ... when another device has it.
  std::string friendly_name;
  std::string twain_ds_path;    // written when not empty
  std::string twain_64_path;    // written when not empty
  std::string model_folder{kDefaultModelFolder};
  std::string instance;         // empty: the lowest free number
};

struct InstallResult {
  std::uint32_t error = 0;  // Windows error code
  std::string message;      // what went wrong, for the user
  std::string instance;
  std::string path;
  std::string friendly_name;
};

// Writes the device's instance key. Refuses a serial that cannot stand in a
// device path, a device that is installed already, and an instance that is
// taken; writes nothing then.
InstallResult Install(const InstallRequest& request);

// Which installed device to remove: its instance, or its path, or its serial.
struct RemoveRequest {
  std::string instance;
  std::string path;
  std::string serial;
};

struct RemoveResult {
  std::uint32_t error = 0;
  std::string message;
  std::vector<std::string> removed;  // instances
};

// The one installed instance the request names (in `removed`), deleting
// nothing; the same refusals as Remove.
RemoveResult FindRemoval(const RemoveRequest& request);
// Deletes the instance key with everything the stack wrote into it. A serial
// that more than one installed device has is refused (name the instance).
RemoveResult Remove(const RemoveRequest& request);

}  // namespace pw::devinstall
