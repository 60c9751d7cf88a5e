// Presence at start, NoButtonPoll, and the device events of arrival and removal.
#include <algorithm>
#include <cstdio>

#include "device_notifications.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/device_path.h"
#include "platform/stillimage/hub_port.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/log/func_trace_holder.h"
#include "support/log/log_levels.h"

namespace pw::hal::service {

namespace {

// Only ASCII letters are lowered, so EqualNoCase ignores case just for those.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string LowerCase(std::u16string text) {
  std::transform(text.begin(), text.end(), text.begin(), Lower);
  return text;
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) { return LowerCase(a) == LowerCase(b); }

}  // namespace

bool IsOnLine(const std::u16string& symbolic_name, support::LogBlock& log) {
  support::CFuncTraceHolder trace(log, "CKELHALScannerServiceModuleT::IsOnLine");
  const auto present = stillimage::EnumerateDeviceInterfaces(stillimage::Which::Present);
  // If the enumeration fails, the device is reported as not present, and the error is logged only
  // when error logging is on and a log object exists.
  if (present.error != win::ERROR_SUCCESS) {
    if ((log._getFeatureFlag() & support::kLogError) && log.GetLogObject()) {
      log.LogFmtError("SetupDiGetClassDevs FAILED with error %08X", static_cast<unsigned>(present.error));
    }
    return false;
  }
  const bool traced = (log._getFeatureFlag() & support::kLogInfo) && log.GetLogObject();
  // The own name is converted only for the trace lines. A failed conversion shows as empty there.
  const std::string ours = platform::Utf16ToUtf8(symbolic_name).value_or("");
  int index = 0;
  for (const auto& device : present.devices) {
    ++index;
    if (traced) {
      log.LogFmtInfo("IsOnLine compare '%s' vs '%s' dwIndex = %i", device.path.c_str(), ours.c_str(), index);
    }
    const auto path = platform::Utf8ToUtf16(device.path);
    // An empty or unconvertible device path, or an empty own name, never matches.
    if (path && !path->empty() && !symbolic_name.empty() && EqualNoCase(*path, symbolic_name)) {
      if (traced) log.LogFmtInfo("IsOnLine found our device '%s' dwIndex = %i", device.path.c_str(), index);
      return true;
    }
  }
  return false;
}

bool NoButtonPoll() {
  registry::Key key;
  // A missing or unreadable key counts as false.
  if (key.Open(registry::HKEY_LOCAL_MACHINE, u"software\\lumora\\KEL", registry::KEY_READ) != win::ERROR_SUCCESS) {
    return false;
  }
  std::uint32_t value = 0;
  // Any other value, or a value that cannot be read as a DWORD, gives false.
  return key.GetDword(u"NoButtonPoll", value) == win::ERROR_SUCCESS && value == 0x4477;
}

void UpdateSerialNumber(InstanceConfiguration& configuration) {
  // The stored name is lowered first, so the "vid_" search below and later comparisons see lower
  // case.
  configuration.symbolic_name.Update([](const std::u16string& text) { return LowerCase(text); });
  const auto name = platform::Utf16ToUtf8(configuration.symbolic_name.Get()).value_or("");
  const auto vid = name.find("vid_");
  if (vid == std::string::npos) return;
  unsigned vendor = 0;
  unsigned product = 0;
  // Seventeen characters cover "vid_XXXX&pid_XXXX". For example, "vid_1234&pid_abcd" gives vendor
  // 0x1234 and product 0xABCD. Fields that fail to parse stay 0.
  std::sscanf(name.substr(vid, 17).c_str(), "vid_%X&pid_%X", &vendor, &product);
  const auto& key_path = configuration.copy.device_key_path;
  // The driver key is the device key path from its first '{' on. Without one, nothing is updated.
  const auto brace = key_path.find(u'{');
  if (brace == std::u16string::npos) return;
  stillimage::PortInfo port;
  const auto driver_key = platform::Utf16ToUtf8(key_path.substr(brace)).value_or("");
  // The parsed ids are cut to 16 bits. If the hub port cannot be queried, the stored serial is
  // left as it is.
  if (stillimage::QueryHubPort(static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product), driver_key,
                               port) != win::ERROR_SUCCESS) {
    return;
  }
  // What the device reports is outside input: only a serial the platform
  // accepts in a device path is stored.
  const auto serial = platform::Utf16ToUtf8(port.serial);
  if (port.serial.empty() || !serial || !stillimage::IsValidSerial(*serial)) return;
  std::u16string stored;
  // The read's result is not checked, so if the read fails, stored stays empty and any accepted
  // serial is then written.
  ReadDeviceKeyString(configuration.copy, u"SerialNumber", stored);
  if (!EqualNoCase(stored, port.serial)) {
    WriteDeviceKeyString(configuration.copy, u"SerialNumber", LowerCase(port.serial).c_str());
  }
}

void DeviceEvent(CKELHALServiceModuleT& module, const platform::sync::NamedEvent& online, std::uint32_t event_type,
                 const std::u16string& device_name) {
  // A notification without a name is ignored.
  if (device_name.empty()) return;
  auto& configuration = module.Configuration();
  // The symbolic name is compared only for names containing "USB" in upper or lower case. The
  // instance-id comparison needs no such marker and is skipped when no id is configured.
  const bool usb = device_name.find(u"USB") != std::u16string::npos || device_name.find(u"usb") != std::u16string::npos;
  const bool ours = (usb && EqualNoCase(device_name, configuration.symbolic_name.Get())) ||
                    (!configuration.device_instance_id.empty() &&
                     EqualNoCase(device_name, configuration.device_instance_id));
  if (!ours) return;
  // Other event types end here, before the serial, the event or the scanners are touched.
  if (event_type != kDeviceArrival && event_type != kDeviceQueryRemoveFailed && event_type != kDeviceRemoveComplete) {
    return;
  }
  if (event_type == kDeviceArrival) UpdateSerialNumber(configuration);
  if (online.IsValid()) {
    // A failed removal query leaves the device where it was: resetting the
    // event there would fail every later open until a replug that never comes.
    if (event_type == kDeviceArrival) {
      online.Set();
    } else if (event_type == kDeviceRemoveComplete) {
      online.Reset();
    }
  }
  // The scanners hear all three event types, even a failed removal query, and even when there is
  // no valid online event.
  module.NotifyAllLLDs(event_type);
}

}  // namespace pw::hal::service
