// ApplyNvData: the scanner's identity, NVRAM values and counters in the settings document.
#include <cinttypes>
#include <cstdio>

#include "lld/settings/context_guard.h"
#include "lld/settings/scanner_settings_cv_oem.h"
#include "support/log/func_trace_holder.h"
#include "support/util/c_locale.h"

namespace pw::lld {

namespace {

std::u16string Decimal(std::uint64_t value) { return support::FormatWStringC("%" PRIu64, value); }

// Each part is zero-padded to its width: year 2021, month 3 and day 7 give "2021 03 07".
std::u16string Date(unsigned year, unsigned month, unsigned day) {
  return support::FormatWStringC("%4.4u %2.2u %2.2u", year, month, day);
}

}  // namespace

// Each timer's Value node gets the process-wide range as its Minimum, Maximum and Default
// attributes and the NVRAM minutes as its text. A timer whose path is missing is skipped, and a
// failed write is only logged, so this step never stops ApplyNvData.
void CScannerSettings_CV_OEM::WriteTimeouts(SettingsStore& doc, const pw5150::NVMData& nvm) {
  struct Timer {
    const char16_t* path;
    TimeoutRange range;
    std::uint16_t minutes;
    const char* failure;
  };
  const DeviceData& data = DeviceData::Instance();
  const Timer timers[] = {
      {u"SleepTimeout/Range/Value", data.SleepRange(), nvm.PowerSavingTime,
       "ApplyNvData failed to set PowerSavingTime = %d"},
      {u"OffTimeout/Range/Value", data.OffRange(), nvm.PowerOffTime, "ApplyNvData failed to set PowerOffTime = %d"},
  };
  for (const Timer& timer : timers) {
    // Puts the context back on the HardwareSettings element after each timer, so the second
    // relative path starts from the same place as the first.
    ContextGuard guard(doc);
    if (!doc.SetContext(timer.path)) continue;
    doc.SetAttributeInt(u"Minimum", timer.range.minimum);
    doc.SetAttributeInt(u"Maximum", timer.range.maximum);
    doc.SetAttributeInt(u"Default", timer.range.defaultValue);
    if (!doc.SetContextInt(timer.minutes)) LogError(timer.failure, static_cast<int>(timer.minutes));
  }
}

// Returns false at the first failed write of a required counter; a failed FlatbedScanCount write
// is only logged.
bool CScannerSettings_CV_OEM::WriteCounters(SettingsStore& doc, const pw5150::NVMData& nvm) {
  struct Counter {
    const char16_t* element;
    std::uint64_t value;
    const char* failure;
    bool required;
  };
  // ADFCount adds the simplex and duplex counts in 64 bits, so 3000000000 and 2000000000 give
  // 5000000000 rather than a wrapped value.
  const Counter counters[] = {
      {u"PadScanCount", nvm.PadScanCount, "ApplyNvData failed to set PadScanCount = %s", true},
      {u"RollerScanCount", nvm.RollerCount, "ApplyNvData failed to set RollerCount = %s", true},
      {u"ADFCount", std::uint64_t{nvm.ADFSingleModeScanCount} + nvm.ADFDuplexModeScanCount,
       "ApplyNvData failed to set ADFCount = %s", true},
      {u"ADFSimplexCount", nvm.ADFSingleModeScanCount, "ApplyNvData failed to set ADFSingleModeScanCount = %s", true},
      {u"ADFDuplexCount", nvm.ADFDuplexModeScanCount, "ApplyNvData failed to set ADFDuplexModeScanCount = %s", true},
      {u"ADFMultifeedCount", nvm.MultifeedCount, "ApplyNvData failed to set MultifeedCount = %s", true},
      {u"ADFJamCount", nvm.JamCount, "ApplyNvData failed to set JamCount = %s", true},
      {u"FlatbedScanCount", nvm.FlatbedScanCount, "ApplyNvData failed to set FlatbedScanCount = %s", false},
  };
  for (const Counter& counter : counters) {
    // A counter whose element is missing, or already reads -1, is skipped without error, so a
    // document may leave out any counter.
    if (doc.GetInt(counter.element, -1) == -1) continue;
    const std::u16string text = Decimal(counter.value);
    if (doc.SetString(counter.element, text.c_str())) continue;
    LogError(counter.failure, LogText(text).c_str());
    if (counter.required) return false;
  }
  return true;
}

bool CScannerSettings_CV_OEM::WriteIdentity(SettingsStore& doc) {
  // One snapshot serves both device texts, so the serial number and firmware version come from the
  // same stored pair even if another thread replaces the device data meanwhile.
  const DeviceData::Snapshot device = DeviceData::Instance().Take();
  struct Text {
    const char16_t* element;
    std::u16string value;
    const char* failure;
  };
  const Text texts[] = {
      {u"ProductName", m_strProductName, "ApplyNvData failed to set ProductName = %s"},
      {u"VendorName", m_strVendorName, "ApplyNvData failed to set VendorName = %s"},
      {u"ModelID", Decimal(m_ulModelID), "ApplyNvData failed to set ModelID = %s"},
      {u"VendorID", Decimal(m_ulVendorID), "ApplyNvData failed to set VendorID = %s"},
      {u"ScannerModel", m_strScannerModel, "ApplyNvData failed to set ModelName = %s"},
      // Text from the device record: one control byte in it must not make the
      // document unreadable.
      {u"SerialNumber", DeviceText(device.nvm.SN, sizeof(device.nvm.SN)),
       "ApplyNvData failed to set SerialNumber = %s"},
      {u"FirmwareVersion", DeviceText(device.ability.FirmwareVersion, sizeof(device.ability.FirmwareVersion)),
       "ApplyNvData failed to set FirmwareVersion = %s"},
      {u"DriverVersion", m_strDriverVersion, "ApplyNvData failed to set DriverVersion = %s"},
      {u"TWAINDSVersion", m_strTwainDsVersion, "ApplyNvData failed to set TWAINDSVersion = %s"},
      {u"DateOfManufacture", Date(device.nvm.BornYear, device.nvm.BornMonth, device.nvm.BornDay),
       "ApplyNvData failed to set DateOfManufacture = %s"},
      {u"DateOfFirstScan", Date(device.nvm.FirstScanYear, device.nvm.FirstScanMonth, device.nvm.FirstScanDay),
       "ApplyNvData failed to set DateOfFirstScan = %s"},
  };
  // Every identity text is required: the first failed write is logged and ends the call with
  // false, and the texts before it stay written.
  for (const Text& text : texts) {
    if (doc.SetString(text.element, text.value.c_str())) continue;
    LogError(text.failure, LogText(text.value).c_str());
    return false;
  }
  return true;
}

// Writes into every HardwareSettings element of the document; a document without one is left
// unchanged and counts as success.
bool CScannerSettings_CV_OEM::ApplyNvData() {
  support::CFuncTraceHolder trace(*this, "ApplyNvData");
  SettingsStore& doc = m_xmlSettings;
  doc.SeekRootNode();
  if (!doc.SetContext(u"//HardwareSettings")) return true;
  // The NVRAM copy is taken once, so every element gets the same values.
  const pw5150::NVMData nvm = DeviceData::Instance().Nvm();
  do {
    ContextGuard element(doc);  // back on this element and its selection afterwards
    WriteTimeouts(doc, nvm);
    // The timeouts come first and cannot fail. A false here returns at once, and the elements
    // already handled keep their new values.
    if (!WriteCounters(doc, nvm) || !WriteIdentity(doc)) return false;
    if (m_bNetworkCapable) ApplyNetworkData();
  } while (doc.SeekNextSelected());
  return true;
}

}  // namespace pw::lld
