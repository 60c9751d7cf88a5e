// CKELScannerSettingsBase: construction, Reset, UpdateCurrent and the accessors.
#include "lld/settings/scanner_settings_base.h"

#include <cstdarg>

#include "lld/resources/xml_resource.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

// The store is initialized here and uninitialized in the destructor, so its lifetime matches the
// object's.
CKELScannerSettingsBase::CKELScannerSettingsBase() { m_xmlSettings.Initialize(); }

CKELScannerSettingsBase::~CKELScannerSettingsBase() { m_xmlSettings.Uninitialize(); }

void CKELScannerSettingsBase::LogError(const char* format, ...) {
  // Returns before touching the arguments when error logging is off or there is no log object.
  // Otherwise the va_list is handed on to WriteLine.
  if ((_getFeatureFlag() & support::kLogError) == 0 || !GetLogObject()) return;
  va_list args;
  va_start(args, format);
  WriteLine(support::kLogError, false, "_LogFmtError", format, args);
  va_end(args);
}

void CKELScannerSettingsBase::LogInfo(const char* format, ...) {
  if ((_getFeatureFlag() & support::kLogInfo) == 0 || !GetLogObject()) return;
  va_list args;
  va_start(args, format);
  WriteLine(support::kLogInfo, false, "_LogFmtInfo", format, args);
  va_end(args);
}

// The base class keeps no network values and reports failure for any document.
bool CKELScannerSettingsBase::SetNetworkData(SettingsStore&) { return false; }

// The resource is loaded before the store is reinitialized, so a load failure leaves the current
// document untouched. The order that follows is: parse, apply the disable-buttons mask, classify
// the document sources, ApplyNvData, then UpdateCurrent. Any failing step returns false.
bool CKELScannerSettingsBase::Reset() {
  support::CFuncTraceHolder trace(*this, "Reset");
  com::Bstr resource;
  if (!LoadXmlResource(IDR_XML_SUPPORTED_SETTINGS, resource)) {
    LogError("Reset failed because CKELBaseLLD::GetXMLfromResources(IDR_XML_SUPPORTED_SETTINGS) failed");
    return false;
  }
  m_xmlSettings.Uninitialize();
  m_xmlSettings.Initialize();
  // Cleared before classification, so a model whose document has only one source ends with false.
  m_bAdfAndFlatbed = false;
  bool parsed = m_xmlSettings.ParseXML(resource.Get());
  if (parsed) {
    const std::uint32_t mask = ReadDisableButtons();
    // A mask of 0 disables nothing, so the document is left as parsed.
    if (mask != 0) ApplyDisableButtons(mask);
    parsed = ClassifyDocumentSources();
  }
  if (!parsed) {
    LogError("Reset failed because cannot parse IDR_XML_SUPPORTED_SETTINGS - %s",
             LogText(resource.View()).c_str());
    return false;
  }
  if (!ApplyNvData()) {
    LogError("Reset failed because ApplyNvData() failed");
    return false;
  }
  const bool updated = UpdateCurrent();
  if (!updated) LogError("Reset failed because UpdateCurrent() failed");
  return updated;
}

// Type classes of a document source: 1 feeder, 2 flatbed-like; both together
// make a model with an ADF and a flatbed.
static int SourceClass(const std::u16string& type) {
  // ADF gives 1, Flatbed and Transparency give 2, and anything else gives 0. For example, ADF with
  // Flatbed gives 1 | 2 == 3, while two ADFs give 1.
  if (type == u"ADF") return 1;
  if (type == u"Flatbed" || type == u"Transparency") return 2;
  return 0;
}

// Only the first two DocumentSource items selected are compared. With a single source the flag
// keeps its value. A missing Type attribute, or no DocumentSource item, returns false. The context
// ends on the root.
bool CKELScannerSettingsBase::ClassifyDocumentSources() {
  if (!m_xmlSettings.SeekRootNode()) return false;
  if (!m_xmlSettings.SetContext(u"//Item[@Name=\"DocumentSource\"]")) return false;
  const auto first = AttributeOf(m_xmlSettings, u"Type");
  if (!first) return false;
  if (m_xmlSettings.SeekNextSelected()) {
    const auto second = AttributeOf(m_xmlSettings, u"Type");
    if (!second) return false;
    m_bAdfAndFlatbed = (SourceClass(*first) | SourceClass(*second)) == 3;
  }
  return m_xmlSettings.SeekRootNode();
}

// Works on a reparsed copy, so pruning never alters m_xmlSettings. Non-current items and every
// Limits element are removed from the copy. The loop stops if a removal fails, so it cannot spin
// on the same node. m_bstrCurrentXml is replaced only after ConvertXmlToSettings accepts the
// reduced document.
bool CKELScannerSettingsBase::UpdateCurrent() {
  support::CFuncTraceHolder trace(*this, "UpdateCurrent");
  if (!IsSettingsReady()) return false;
  com::Bstr full;
  if (!m_xmlSettings.SeekRootNode() || !m_xmlSettings.GetContextXml(full)) return false;
  SettingsStore scratch;
  if (!scratch.Initialize() || !scratch.ParseXML(full.Get()) || !scratch.SeekRootNode()) return false;
  RemoveNonCurrentItems(scratch, nullptr);
  while (scratch.SelectContext(u"//Limits")) {
    if (!scratch.RemoveContextNode()) break;
  }
  com::Bstr reduced;
  if (!scratch.GetDocumentXml(reduced)) return false;
  if (!ConvertXmlToSettings(reduced.View())) {
    LogError("UpdateCurrent failed because ConvertXmlToSettings failed");
    return false;
  }
  m_bstrCurrentXml = std::move(reduced);
  return true;
}

// An empty Bstr means the settings are not ready or could not be serialized.
com::Bstr CKELScannerSettingsBase::GetSupported() {
  if (!IsSettingsReady()) return {};
  com::Bstr xml;
  if (!m_xmlSettings.GetDocumentXml(xml)) return {};
  return xml;
}

// Hands out pointers into the active window's tables rather than copies. Side 0 is front and 1 is
// back, while channels 0 to 2 are red, green and blue. The size is 512 for 16-bit gamma and 256
// otherwise, and null output pointers are skipped.
void CKELScannerSettingsBase::GetGammaTable(std::uint8_t** red, std::uint8_t** green,
                                            std::uint8_t** blue, std::uint16_t* size, bool front) {
  support::CFuncTraceHolder trace(*this, "GetGammaTable");
  if (trace) {
    trace->TraceMsg("ppbyRed = 0x%p, ppbyGreen = 0x%p, ppbyBlue = 0x%p, pwSize = 0x%p",
                    static_cast<void*>(red), static_cast<void*>(green), static_cast<void*>(blue),
                    static_cast<void*>(size));
  }
  WindowTables& tables = m_bUseSecondWindow ? m_window2 : m_window1;
  const int side = front ? 0 : 1;
  if (size != nullptr) *size = IsGamma16Bit() ? 512 : 256;
  if (red != nullptr) *red = tables.gamma[side][0];
  if (green != nullptr) *green = tables.gamma[side][1];
  if (blue != nullptr) *blue = tables.gamma[side][2];
}

// Like the window source below, this follows m_bUseSecondWindow to pick window 2 over window 1.
const std::uint16_t* CKELScannerSettingsBase::GetMartix() const {
  return (m_bUseSecondWindow ? m_window2 : m_window1).matrix;
}

std::u16string CKELScannerSettingsBase::GetWindowSourceString() const {
  return m_bUseSecondWindow ? m_strWindowSource2 : m_strWindowSource1;
}

}  // namespace pw::lld
