// Names and paths of the still-image device class key.
#include "platform/stillimage/class_key.h"
#include "platform/text.h"

#include "platform/stillimage/device_path.h"

namespace pw::platform::stillimage {

namespace {

}  // namespace

std::string_view BackendName(Backend backend) {
  return backend == Backend::Simulator ? "simulator" : "libusb";
}

// Case is ignored, so "LibUSB" gives Libusb. Any other text, the empty one included, gives nullopt
// so the caller can report what it read.
std::optional<Backend> ParseBackendName(std::string_view text) {
  if (platform::EqualsIgnoringCase(text, "libusb")) return Backend::Libusb;
  if (platform::EqualsIgnoringCase(text, "simulator")) return Backend::Simulator;
  return std::nullopt;
}

// Any value other than Simulator names "libusb", so Libusb is the fallback for every other enum
// value.
bool IsInstanceName(std::string_view name) {
  if (name.size() != 4) return false;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string DriverKeyName(std::string_view instance) {
  return std::string(kInterfaceClass) + "\\" + std::string(instance);
}

std::string InstanceKeyPath(std::string_view instance) {
  return std::string(kClassKeyPath) + "\\" + std::string(instance);
}

}  // namespace pw::platform::stillimage
