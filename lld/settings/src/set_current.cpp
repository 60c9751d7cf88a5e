// SetCurrent: a new settings document validated against the held one, then taken.
#include "lld/settings/settings_codes.h"
#include "settings_validation.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

std::uint32_t CKELScannerSettingsBase::SetCurrent(const char16_t* newSettingsXml) {
  support::CFuncTraceHolder trace(*this, "SetCurrent");
  std::uint32_t result = settings_codes::kOk;
  if (trace) trace->SetReturnDword(&result, nullptr);

  // Preparation: S is a copy of the held document, N the new one.
  com::Bstr held;
  SettingsStore s;
  if (!m_xmlSettings.SeekRootNode() || !m_xmlSettings.GetContextXml(held) || !s.Initialize() ||
      !s.ParseXML(held.Get())) {
    LogError("SetCurrent cannot parse strXML");
    return result = settings_codes::kUnexpected;
  }
  s.SeekRootNode();
  RemoveModuleItems(s);
  SettingsStore n;
  if (newSettingsXml == nullptr || !n.Initialize() || !n.ParseXML(newSettingsXml)) {
    LogError("SetCurrent cannot parse strSettings");
    return result = settings_codes::kInvalidXml;
  }
  n.SeekRootNode();

  int sleep = -1;
  int off = -1;
  SettingsValidation validation(*this, s, n);
  try {
    validation.Enumerations();
    validation.Lists();
    validation.Ranges();
    validation.Frames();
    validation.GammaTables();
    validation.Matrices();
    validation.PrinterEscStrings();
    validation.StreamRequestOptions();
    validation.Timeouts(sleep, off);
    validation.EjectDirection();
  } catch (const SettingsRefusal& refusal) {
    return result = refusal.code;
  }

  // Completion. Should the new document not be taken, the held one is put
  // back, so that a refused call changes nothing.
  com::Bstr edited;
  if (!s.SeekRootNode() || !s.GetContextXml(edited)) {
    LogError("SetCurrent failed to parse new settings - %s", "");
    return result = settings_codes::kUnexpected;
  }
  m_xmlSettings.Uninitialize();
  m_xmlSettings.Initialize();
  if (!m_xmlSettings.ParseXML(edited.Get())) {
    LogError("SetCurrent failed to parse new settings - %s", DocumentLogText(edited.View()).c_str());
    m_xmlSettings.ParseXML(held.Get());
    return result = settings_codes::kUnexpected;
  }
  if (!UpdateCurrent()) {
    LogError("SetCurrent failed because UpdateCurrent() failed");
    m_xmlSettings.ParseXML(held.Get());
    return result = settings_codes::kUnexpected;
  }

  // The power timers and network values take effect with the new settings only.
  if (sleep >= 0) SetSleepTimeout(sleep);
  if (off >= 0) SetOffTimeout(off);
  if (m_bNetworkCapable && !SetNetworkData(n)) LogError("SetCurrent error : cannot set NetworkData value.");
  return result = validation.Result();
}

}  // namespace pw::lld
