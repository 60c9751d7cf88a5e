// ReadPowerTimeLimits and ReadDisablePowerOff: the power timers' limits from the supported settings, the registry and the location.
#include <algorithm>

#include "lld/kel_corvane_oem_lld.h"
#include "lld/settings/device_data.h"
#include "lld/settings/settings_xml.h"
#include "platform/registry/key.h"
#include "platform/system/geo_location.h"
#include "platform/win_error.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

// Bit 1 of the result means the off-timeout element was found, and bit 2 means the sleep-timeout
// element was found. Without the resource the function returns 0 and writes nothing. Otherwise
// both ranges start from DeviceData and are always written back.
std::uint32_t CKELCorVaneOEMLLD::ReadPowerTimeLimits() {
  support::CFuncTraceHolder trace(*this, "ReadPowerTimeLimits");
  com::Bstr text;
  if (!GetXMLfromResources(IDR_XML_SUPPORTED_SETTINGS, text)) return 0;
  DeviceData& data = DeviceData::Instance();
  TimeoutRange sleep = data.SleepRange();
  TimeoutRange off = data.OffRange();
  std::uint32_t flags = 0;

  SettingsStore store;
  if (store.Initialize() && store.ParseXML(text.Get())) {
    store.SeekRootNode();
    if (store.SetContext(u"//HardwareSettings/OffTimeout/Range/Value")) {
      // In Canada, Mexico and the United States the off minimum and default are 0; elsewhere they
      // are 30 and 240. The maximum comes from the attribute, or 4320 when it is missing.
      const std::int32_t geo = platform::SystemGeoId();
      const bool no_minimum = geo == platform::kGeoIdCanada || geo == platform::kGeoIdMexico ||
                              geo == platform::kGeoIdUnitedStates;
      off.minimum = no_minimum ? 0 : 30;
      off.defaultValue = no_minimum ? 0 : 240;
      off.maximum = static_cast<std::uint16_t>(store.GetAttributeInt(u"Maximum", 4320));
      flags |= 1;
    }
    store.SeekRootNode();
    if (store.SetContext(u"//HardwareSettings/SleepTimeout/Range/Value")) {
      // Missing attributes fall back to a minimum of 0, a maximum of 240 and a default of 15.
      sleep.minimum = static_cast<std::uint16_t>(store.GetAttributeInt(u"Minimum", 0));
      sleep.maximum = static_cast<std::uint16_t>(store.GetAttributeInt(u"Maximum", 240));
      sleep.defaultValue = static_cast<std::uint16_t>(store.GetAttributeInt(u"Default", 15));
      flags |= 2;
    }
  }
  store.Uninitialize();

  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, u"Software\\Lumora\\" + m_strModelFolder + u"\\SleepTime\\",
               registry::KEY_READ | registry::KEY_WOW64_32KEY) == win::ERROR_SUCCESS) {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    // The registry overrides the sleep limits only when both values read and Max is at least Min.
    if (key.GetDword(u"Min", minimum) == win::ERROR_SUCCESS && key.GetDword(u"Max", maximum) == win::ERROR_SUCCESS &&
        maximum >= minimum) {
      sleep.minimum = static_cast<std::uint16_t>(minimum);
      sleep.maximum = static_cast<std::uint16_t>(maximum);
    }
  }
  // The default is clamped into the range, with the maximum taking precedence. For example,
  // minimum 30, maximum 240 and default 15 give 30. An inverted range of 30 and 20 gives 20.
  sleep.defaultValue = std::max(sleep.defaultValue, sleep.minimum);
  sleep.defaultValue = std::min(sleep.defaultValue, sleep.maximum);
  data.SetSleepRange(sleep);
  data.SetOffRange(off);
  return flags;
}

bool CKELCorVaneOEMLLD::ReadDisablePowerOff() {
  registry::Key key;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, u"software\\lumora", registry::KEY_READ | registry::KEY_WOW64_64KEY) !=
      win::ERROR_SUCCESS) {
    return false;
  }
  std::uint32_t value = 0;
  // The result is true only when the key opens in the 64-bit view and DisablePowerOff reads as a
  // nonzero DWORD.
  return key.GetDword(u"DisablePowerOff", value) == win::ERROR_SUCCESS && value != 0;
}

bool CKELCorVaneOEMLLD::SupportsPowerOff(const pw5150::ScannerAbilityEx& ability) const {
  // Both capability bits, 0x200 and 0x800, must be set.
  return (ability.ScannerCapability3 & 0x200) != 0 && (ability.ScannerCapability3 & 0x800) != 0;
}

}  // namespace pw::lld
