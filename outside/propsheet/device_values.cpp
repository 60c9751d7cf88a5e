// Reading the device key of the scanner whose properties are shown.
#include "device_values.h"

#include <cstdio>

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/win_error.h"

namespace pw::propsheet {

namespace {

// At most 1024 bytes of a string value, as the panel reads them too.
std::u16string ReadText(const registry::Key& key, const char16_t* name) {
  // 513 units are 1026 bytes, but the query is told 1024 (512 units). The last unit therefore
  // stays zero, and a value that fills the limit is still terminated.
  char16_t buffer[513] = {};
  std::uint32_t size = 1024;
  std::uint32_t type = 0;
  if (key.QueryValue(name, &type, buffer, &size) != win::ERROR_SUCCESS) return {};
  // A value of any other type, such as a DWORD, reads as empty, the same as a missing value.
  if (type != registry::REG_SZ && type != registry::REG_EXPAND_SZ) return {};
  return buffer;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  // ASCII units are kept and every other unit becomes '?'. This is enough for instance names like
  // "0000" and for a path made of ASCII characters.
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

std::optional<DeviceValues> FindDevice(std::optional<int> instance, const std::u16string& name) {
  registry::Key classKey;
  if (classKey.Open(registry::HKEY_LOCAL_MACHINE, std::string(stillimage::kClassKeyPath), registry::KEY_READ) !=
      win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Subkeys are visited by index until EnumKey fails, which ends the search with nullopt; a subkey
  // that cannot be opened is skipped. An instance number is checked first, then a name, and only
  // when both are absent does a CONFIG_UI value decide.
  for (std::uint32_t index = 0;; ++index) {
    std::u16string keyName;
    if (classKey.EnumKey(index, keyName) != win::ERROR_SUCCESS) return std::nullopt;
    registry::Key device;
    if (device.Open(classKey, keyName, registry::KEY_READ) != win::ERROR_SUCCESS) continue;
    DeviceValues values{keyName, ReadText(device, u"FriendlyName"), Narrow(ReadText(device, u"CONFIG_UI")),
                        ReadText(device, u"INPROC_CLSID"), ReadText(device, u"HAL_CLSID")};
    if (instance) {
      char wanted[16];
      // The number is zero-padded to four digits: instance 3 gives "0003", which is compared with
      // the key name.
      std::snprintf(wanted, sizeof wanted, "%04d", *instance);
      if (Narrow(keyName) == wanted) return values;
    } else if (!name.empty()) {
      if (values.friendlyName == name) return values;
    } else if (!values.configUi.empty()) {
      return values;
    }
  }
}

}  // namespace pw::propsheet
