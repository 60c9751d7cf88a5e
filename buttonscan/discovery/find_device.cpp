// FindDevice: the started device of the model that carries the selected friendly name, and its class-key values.
#include "discovery_rules.h"
#include "platform/stillimage/device_enumerator.h"
#include "qp4kelhal.h"

namespace pw::qppw5150 {

using namespace discovery;

// Clears the outputs first, so a call that finds nothing leaves `*found` at 0 and the data-source
// path empty; `class_key_path_` changes only on a match. Returns S_OK whether or not a device is
// found.
HRESULT CQP4KELHAL::FindDevice(std::int32_t* found) {
  if (found != nullptr) *found = 0;
  twain_ds_path_.clear();
  const stillimage::Enumeration list = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  // Nothing ever installed is an empty list, not a failure.
  if (list.error != 0 && list.error != 2) return com::E_FAIL;
  // An unset friendly name becomes empty and so matches a device whose name is empty or could not
  // be read.
  const std::u16string selected = Lower(friendly_name_.value_or(std::u16string()));
  const std::string model_id = Lower(model_hardware_id_);
  for (const stillimage::DeviceInterface& device : list.devices) {
    if (device.driver_key.empty() || device.driver_key.size() >= kPropertyBuffer) continue;
    const std::string path = std::string(kClassRoot) + device.driver_key;
    std::u16string name, unused1, unused2, unused3;
    // Keys of other classes get one read. Image-class keys get up to six reads, each followed by a
    // 500 ms pause, so a name that never reads costs 3 s.
    for (int attempt = 1;; ++attempt) {
      if (ReadClassKeyValues(path, name, unused1, unused2, unused3, ClassKeyMode::FriendlyName)) break;
      if (!IsImageClassDriverKey(device.driver_key)) break;
      Pause(kRetryPause);
      if (attempt >= kMostPauses) break;
    }
    if (Lower(name) != selected) continue;
    if (device.hardware_id.empty() || device.hardware_id.size() >= kPropertyBuffer) continue;
    if (device.status != stillimage::NodeStatus::Started) continue;
    // The model id only has to appear somewhere in the hardware id, compared without case.
    if (Lower(device.hardware_id).find(model_id) == std::string::npos) continue;

    if (found != nullptr) *found = 1;
    std::u16string ds_path, inproc_clsid, hal_clsid;
    // These reads are retried for every device. After six failed reads, whatever values did read
    // are still stored, and `*found` stays 1.
    for (int attempt = 1;; ++attempt) {
      if (ReadClassKeyValues(path, name, ds_path, inproc_clsid, hal_clsid, ClassKeyMode::DeviceValues)) break;
      Pause(kRetryPause);
      if (attempt >= kMostPauses) break;
    }
    twain_ds_path_ = ds_path;
    class_key_path_ = path;
    // The first device that passes every check wins.
    break;
  }
  return com::S_OK;
}

}  // namespace pw::qppw5150
