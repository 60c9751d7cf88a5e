// BuildFriendlyNameList: the names of the model's installed scanners joined by ":", with profiles for numbered ones.
#include <filesystem>
#include <cstring>

#include "discovery_rules.h"
#include "platform/registry/key.h"
#include "platform/stillimage/device_enumerator.h"
#include "profile_copy.h"
#include "qp4kelhal.h"

namespace pw::qppw5150 {

using namespace discovery;

namespace {

// FriendlyName: a string of even size, at most 520 bytes, ending in a zero.
bool ReadListName(const registry::Key& key, std::u16string& name) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (key.QueryValue(u"FriendlyName", type, data) != 0) return false;
  if (type != registry::REG_SZ && type != registry::REG_EXPAND_SZ) return false;
  if (data.size() % 2 != 0 || data.size() > 520) return false;
  if (data.empty()) {
    name.clear();
    return true;
  }
  if (data[data.size() - 1] != 0 || data[data.size() - 2] != 0) return false;
  name.assign(data.size() / 2 - 1, u'\0');
  std::memcpy(name.data(), data.data(), name.size() * sizeof(char16_t));
  name = name.substr(0, name.find(u'\0'));
  return true;
}

}  // namespace

void CQP4KELHAL::BuildFriendlyNameList() {
  friendly_name_.reset();
  const stillimage::Enumeration list = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  if (list.error != 0) return;
  const std::string model_id = Lower(model_hardware_id_);
  for (const stillimage::DeviceInterface& device : list.devices) {
    if (device.hardware_id.empty() || device.hardware_id.size() >= kPropertyBuffer) continue;
    if (Lower(device.hardware_id).find(model_id) == std::string::npos) continue;
    if (device.driver_key.empty() || device.driver_key.size() >= kPropertyBuffer) continue;
    const std::string path = std::string(kClassRoot) + device.driver_key;

    registry::Key key;
    std::u16string name;
    bool read = false;
    for (int pauses = 0;; ++pauses) {
      if (key.Open(registry::Key(registry::HKEY_LOCAL_MACHINE), path, registry::KEY_READ) != 0) break;
      if (ReadListName(key, name)) {
        read = true;
        break;
      }
      key.Close();
      if (pauses >= kMostPauses) break;
      Pause(kRetryPause);
    }
    if (!read) continue;

    if (name.find(u'#') != std::u16string::npos) {
      // A further scanner of the model gets its own copy of the base profile,
      // unless the installer marked it as going; a name that cannot name a
      // file in the profile folder gets none.
      const auto target = ProfilePath(name);
      const auto base = ProfilePath(model_name_);
      std::error_code error;
      if (target && base && !std::filesystem::exists(std::filesystem::symlink_status(*target, error))) {
        std::uint32_t uninstalled = 0;
        if (key.GetDword(u"Uninstalled", uninstalled) != 0) uninstalled = 0;
        if (uninstalled == 0) CopyProfile(*base, *target);
      }
    }
    if (!friendly_name_) friendly_name_.emplace();
    if (!friendly_name_->empty()) friendly_name_->push_back(u':');
    friendly_name_->append(name);
  }
}

}  // namespace pw::qppw5150
