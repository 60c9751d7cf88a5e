// CKELCorVaneOEMLLD: the KELScanner document, settings access and the power timers that new settings send.
#include <cinttypes>
#include <cstdio>

#include "lld/corvane_oem.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/lld_errors.h"
#include "lld/settings/settings_xml.h"
#include "lld/xml_text.h"
#include "support/log/func_trace_holder.h"
#include "support/util/c_locale.h"

namespace pw::lld {
namespace {

// The format attribute lets the compiler check the variadic arguments against the format string.
std::u16string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 64-char buffer, so longer output is cut by vsnprintf, then widens the text to
// UTF-16.
std::u16string Formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[64];
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return Widen(text);
}

// Zero-padded fields separated by spaces. An unstamped date (0, 0, 0) becomes "0000 00 00".
std::u16string Date(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  return Formatted("%4.4d %2.2d %2.2d", year, month, day);
}

// The panel reads the counters as unsigned decimal.
std::u16string Counter(std::uint32_t value) { return Formatted("%" PRIu32, value); }

}  // namespace

// Builds the KELScanner document by appending fixed tags. Names, IDs, versions and dates are
// wrapped as CDATA, while timers and counters are written as plain decimals. PowerOffTimeout
// appears only when the ability reports power-off support. ResetScannerCounter resolves its path
// against this document and matches the counter element names used here.
std::u16string CKELCorVaneOEMLLD::BuildScannerInfo(const pw5150::NVMData& nvm,
                                                   const pw5150::ScannerAbilityEx& ability) const {
  const CScannerSettings_CV_OEM& settings = *m_pSettings;
  std::u16string out = u"<KELScanner>\r\n\t<ProductName>";
  const auto text = [&out](std::u16string_view value) { out += CdataSection(value); };
  text(settings.m_strProductName);
  out += u"</ProductName>\r\n\t<VendorName>";
  text(settings.m_strVendorName);
  out += u"</VendorName>\r\n\t<ModelID>";
  // "%.4X" gives at least four upper-case hex digits; 0x1A becomes "001A".
  text(Formatted("%.4X", settings.m_ulModelID));
  out += u"</ModelID>\r\n\t<VendorID>";
  text(Formatted("%.4X", settings.m_ulVendorID));
  out += u"</VendorID>\r\n\t<ScannerModel>";
  text(settings.m_strScannerModel);
  out += u"</ScannerModel>\r\n\t<SerialNumber>";
  text(m_strSerialNumber);
  out += u"</SerialNumber>\r\n\t<FirmwareVersion>";
  text(m_strFirmwareVersion);
  out += u"</FirmwareVersion>\r\n\t<DriverVersion>";
  text(m_strLLDVersion);
  out += u"</DriverVersion>\r\n\t<TWAINDSVersion>";
  text(m_strDataSourceVersion);
  out += u"</TWAINDSVersion>\r\n\t<DateOfManufacture>";
  text(Date(nvm.BornYear, nvm.BornMonth, nvm.BornDay));
  out += u"</DateOfManufacture>\r\n\t<DateOfFirstScan>";
  text(Date(nvm.FirstScanYear, nvm.FirstScanMonth, nvm.FirstScanDay));
  out += u"</DateOfFirstScan>\r\n\t<PowerSaveTimeout>" + Formatted("%d", nvm.PowerSavingTime) +
         u"</PowerSaveTimeout>\r\n\t";
  if (SupportsPowerOff(ability)) {
    out += u"<PowerOffTimeout>" + Formatted("%d", nvm.PowerOffTime) + u"</PowerOffTimeout>\r\n\t";
  }
  out += u"<PadScanCount>" + Counter(nvm.PadScanCount) + u"</PadScanCount>\r\n\t<RollerScanCount>" +
         Counter(nvm.RollerCount) + u"</RollerScanCount>\r\n\t<ADFSimplexCount>" +
         Counter(nvm.ADFSingleModeScanCount) + u"</ADFSimplexCount>\r\n\t<ADFDuplexCount>" +
         Counter(nvm.ADFDuplexModeScanCount) + u"</ADFDuplexCount>\r\n\t<ADFMultifeedCount>" +
         Counter(nvm.MultifeedCount) + u"</ADFMultifeedCount>\r\n\t<ADFJamCount>" + Counter(nvm.JamCount) +
         u"</ADFJamCount>\r\n<FlatbedScanCount>" + Counter(nvm.FlatbedScanCount) +
         u"</FlatbedScanCount>\r\n</KELScanner>\r\n";
  return out;
}

// Same document, for callers that do not need to know whether NVRAM was read.
std::uint32_t CKELCorVaneOEMLLD::GetScannerInfoString(com::BSTR* pstrOut) {
  return GetScannerInfoString(pstrOut, nullptr);
}

// Returns the scanner-info document in any state except closed. An open handle is locked without
// waiting for the call and unlocked afterwards. A fresh NVRAM read is made only while locked; it
// replaces the settings copy and feeds the document. When the read fails, cached DeviceData is
// used if it is initialized; otherwise the engine error is returned.
std::uint32_t CKELCorVaneOEMLLD::GetScannerInfoString(com::BSTR* pstrOut, std::uint32_t* nvram_read) {
  support::CFuncTraceHolder trace(*this, "GetScannerInfoString");
  // Starts as LLD_E_WRONG_SEQUENCE, so a caller can see that no read happened when the scanner
  // could not be locked.
  if (nvram_read != nullptr) *nvram_read = LLD_E_WRONG_SEQUENCE;
  *pstrOut = nullptr;
  if (m_ulStatus == kStateClosed) {
    LogError("GetScannerInfoString failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  bool locked_here = false;
  if (m_ulStatus == kStateOpen) {
    const std::uint32_t no_wait = 0;
    // A busy device is not waited for; the document is then built from the cached record.
    locked_here = LockScanner(&no_wait, sizeof no_wait) == LLD_OK;
  }
  DeviceData& data = DeviceData::Instance();
  pw5150::NVMData nvm = data.Nvm();
  if (m_ulStatus == kStateLocked) {
    CCorVaneOEM& engine = g_CorVaneOEMScanner();
    pw5150::NVMData fresh{};
    const bool read = engine.ReadNVRAM(&fresh);
    if (nvram_read != nullptr) *nvram_read = read ? LLD_OK : engine.LastError();
    if (read) {
      m_pSettings->SetNvData(fresh);
      nvm = fresh;
    } else {
      LogError("GetScannerInfoString failed because ReadNVRAM failed with %d", static_cast<int>(engine.LastError()));
      if (!data.Initialized()) {
        if (locked_here) UnlockScanner();
        return engine.LastError();
      }
    }
  }
  // The lock is given up before the document is built, since only the NVRAM read needed it.
  if (locked_here) UnlockScanner();
  *pstrOut = com::Bstr(std::u16string_view(BuildScannerInfo(nvm, data.Ability()))).Detach();
  return LLD_OK;
}

std::uint32_t CKELCorVaneOEMLLD::GetScannerSupportedString(com::BSTR* pstrOut) {
  // Ownership of the returned string passes to the caller through Detach.
  com::Bstr supported = m_pSettings->GetSupported();
  if (supported.IsNull()) {
    LogError("GetScannerSupportedString failed because m_pSettings->GetSupported failed");
    return LLD_E_UNEXPECTED;
  }
  *pstrOut = supported.Detach();
  return LLD_OK;
}

std::uint32_t CKELCorVaneOEMLLD::GetScannerCurrentString(com::BSTR* pstrOut) {
  if (m_pSettings->GetCurrent().IsNull()) {
    LogError("GetScannerCurrentString failed because m_pSettings->GetCurrent failed");
    return LLD_E_UNEXPECTED;
  }
  *pstrOut = m_pSettings->GetCurrent().Copy();
  return LLD_OK;
}

// Applies new current settings while open or locked. LLD_S_SETTINGS_ADJUSTED counts as acceptance.
// If the sleep or power-off timer changed in the settings' NVRAM copy, the new values are sent to
// the scanner, with a temporary lock when the handle is only open. A failed send restores both the
// old NVRAM copy and the old current settings. The adjusted or accepted settings are copied to
// pstrOut only on success.
std::uint32_t CKELCorVaneOEMLLD::SetScannerCurrentString(const char16_t* strIn, com::BSTR* pstrOut) {
  support::CFuncTraceHolder trace(*this, "SetScannerCurrentString");
  if (m_ulStatus != kStateOpen && m_ulStatus != kStateLocked) {
    LogError("SetScannerCurrentString failed because m_ulStatus is %d", static_cast<int>(m_ulStatus.load()));
    return LLD_E_WRONG_SEQUENCE;
  }
  const pw5150::NVMData old_nvm = m_pSettings->GetNvData();
  const com::Bstr old_current = m_pSettings->GetCurrent();
  const std::uint32_t set = m_pSettings->SetCurrent(strIn);
  const auto restore = [&] {
    m_pSettings->SetNvData(old_nvm);
    if (!old_current.IsNull()) m_pSettings->SetCurrent(old_current.Get());
  };
  if (set != LLD_OK && set != LLD_S_SETTINGS_ADJUSTED) {
    LogError("SetScannerCurrentString failed because m_pSettings->SetCurrent failed with %d", static_cast<int>(set));
    // A refusal leaves the NVRAM copy as it was before the call.
    m_pSettings->SetNvData(old_nvm);
    return set;
  }
  // The adjusted settings stay and their timers go out as for a plain success.
  const auto hand_back = [&](std::uint32_t result) {
    if (pstrOut != nullptr && (result == LLD_OK || result == LLD_S_SETTINGS_ADJUSTED)) {
      *pstrOut = m_pSettings->GetCurrent().Copy();
    }
    return result;
  };

  const pw5150::NVMData new_nvm = m_pSettings->GetNvData();
  const bool power_off = SupportsPowerOff(DeviceData::Instance().Ability());
  const bool sleep_changed = new_nvm.PowerSavingTime != old_nvm.PowerSavingTime;
  // A power-off change counts only on a scanner whose ability supports power-off.
  const bool off_changed = power_off && new_nvm.PowerOffTime != old_nvm.PowerOffTime;
  // With no timer change nothing is sent and no lock is taken.
  if (!sleep_changed && !off_changed) return hand_back(set);

  bool locked_here = false;
  std::uint32_t result = LLD_OK;
  if (m_ulStatus == kStateOpen) {
    // An open handle waits up to 1500 ms for the device semaphore.
    const std::uint32_t wait = 1500;
    result = LockScanner(&wait, sizeof wait);
    locked_here = result == LLD_OK;
  }
  CCorVaneOEM& engine = g_CorVaneOEMScanner();
  if (result == LLD_OK && sleep_changed && !engine.SendPowerSavingTime(new_nvm.PowerSavingTime)) {
    result = engine.LastError();
  }
  // A lock failure with a sleep change lands in the first branch and a lock failure with only a
  // power-off change in the last. Each restores the old settings. The power-off timer is sent only
  // after the sleep timer succeeded or was unchanged.
  if (result != LLD_OK && sleep_changed) {
    restore();
    LogError("SetScannerCurrentString failed because m_CorvaneScanner.SendPowerSavingTime failed with %d",
             static_cast<int>(result));
  } else if (result == LLD_OK && off_changed && !engine.SendPowerOffTime(new_nvm.PowerOffTime)) {
    result = engine.LastError();
    restore();
    LogError("SetScannerCurrentString failed because m_CorvaneScanner.SendPowerOffTime failed with %d",
             static_cast<int>(result));
  } else if (result != LLD_OK) {
    restore();
  }
  if (locked_here) UnlockScanner();
  // On success the result of SetCurrent is passed on, so an adjustment is still reported.
  return hand_back(result == LLD_OK ? set : result);
}

}  // namespace pw::lld
