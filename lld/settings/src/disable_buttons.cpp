// ReadDisableButtons and the removal of a document source it asks for.
#include "lld/settings/scanner_settings_base.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"

namespace pw::lld {

// Reads the DisableButtons value from the model's key under HKEY_LOCAL_MACHINE in the 32-bit
// registry view. A missing key or value gives 0, and only bits 0xC000 are kept.
std::uint32_t CKELScannerSettingsBase::ReadDisableButtons() {
  registry::Key key;
  const std::u16string path = u"Software\\Lumora\\" + m_strScannerModel;
  if (key.Open(registry::HKEY_LOCAL_MACHINE, path, registry::KEY_READ | registry::KEY_WOW64_32KEY) !=
      win::ERROR_SUCCESS) {
    return 0;
  }
  std::uint32_t value = 0;
  std::uint32_t size = sizeof(value);
  if (key.QueryValue(u"DisableButtons", nullptr, &value, &size) != win::ERROR_SUCCESS) return 0;
  return value & 0xC000;
}

// Removes one DocumentSource from the model's settings, and only when at least two exist. Bit
// 0x8000 selects the ADF source; otherwise the Flatbed source is removed, or the Tray source if
// there is no Flatbed. It then drops the FixedMultiSource mode and makes SingleSource current and
// default.
bool CKELScannerSettingsBase::ApplyDisableButtons(std::uint32_t mask) {
  SettingsStore& doc = m_xmlSettings;
  doc.SeekRootNode();
  if (!doc.SetContext(u"//Item[@Name=\"DocumentSource\"]")) return false;
  int sources = 1;
  while (doc.SeekNextSelected()) ++sources;
  if (sources < 2) return false;
  doc.SeekRootNode();
  bool found;
  if ((mask & 0x8000) != 0) {
    found = doc.SetContext(u"//Item[@Name=\"DocumentSource\"][@Type=\"ADF\"]");
  } else {
    found = doc.SetContext(u"//Item[@Name=\"DocumentSource\"][@Type=\"Flatbed\"]") ||
            doc.SetContext(u"//Item[@Name=\"DocumentSource\"][@Type=\"Tray\"]");
  }
  // Returns false when no matching source exists or the removal fails.
  if (!found || !doc.RemoveContextNode()) return false;
  doc.SeekRootNode();
  // A missing FixedMultiSource value is fine, so the result is ignored.
  if (doc.SetContext(u"//DocumentSourceModes//Value[.=\"FixedMultiSource\"]")) doc.RemoveContextNode();
  doc.SeekRootNode();
  if (doc.SetContext(u"//DocumentSourceModes//Value[.=\"SingleSource\"]")) {
    doc.SetAttribute(u"IsCurrent", u"true");
    doc.SetAttribute(u"IsDefault", u"true");
  }
  return true;
}

}  // namespace pw::lld
