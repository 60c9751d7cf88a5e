// GetDeviceClassValue: a value of the still-image class instance whose SymbolicName is the device path.
#include <string>

#include "lld/device_class_value.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/win_error.h"

namespace pw::lld {

std::u16string GetDeviceClassValue(std::u16string_view name, std::u16string_view device_path) {
  registry::Key classes;
  if (classes.Open(registry::HKEY_LOCAL_MACHINE, std::string(stillimage::kClassKeyPath), registry::KEY_READ) !=
      win::ERROR_SUCCESS) {
    return {};
  }
  std::u16string subkey;
  for (std::uint32_t index = 0; classes.EnumKey(index, subkey) == win::ERROR_SUCCESS; ++index) {
    registry::Key instance;
    if (instance.Open(classes, subkey, registry::KEY_READ) != win::ERROR_SUCCESS) continue;
    std::u16string symbolic;
    // Exact and case-sensitive: the first instance that names this very path.
    if (instance.GetString(u"SymbolicName", symbolic) != win::ERROR_SUCCESS || symbolic != device_path) continue;
    std::u16string value;
    if (instance.GetString(std::u16string(name), value) != win::ERROR_SUCCESS) return {};
    // A string of at most 1024 bytes.
    if (value.size() > 512) value.resize(512);
    return value;
  }
  return {};
}

}  // namespace pw::lld
