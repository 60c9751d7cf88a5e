// The device key values the property-sheet host reads: which key, and its CONFIG_UI, INPROC_CLSID and HAL_CLSID.
#pragma once

#include <optional>
#include <string>

namespace pw::propsheet {

struct DeviceValues {
  std::u16string keyName;  // the instance key, "0000"
  std::u16string friendlyName;
  std::string configUi;  // the panel library: a bare file name or an absolute path
  std::u16string inprocClsid;
  std::u16string halClsid;
};

// The device with instance number `instance`, or the one whose FriendlyName is
// `name`, or else the first one that names a panel; nullopt when none fits.
std::optional<DeviceValues> FindDevice(std::optional<int> instance, const std::u16string& name);

}  // namespace pw::propsheet
