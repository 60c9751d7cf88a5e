// CKELScannerSettingsBase: the supported and current settings documents of one device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lld/settings/settings_xml.h"
#include "lld/settings/window_tables.h"
#include "platform/com/bstr_holder.h"
#include "support/log/log_block.h"

namespace pw::lld {

// The settings document is the supported settings with the current choices
// marked in it; the current-settings document is its reduced copy. The model
// subclass converts the current choices into engine values. Used by one device
// object, which serialises its calls.
class CKELScannerSettingsBase : public support::LogBlock {
 public:
  CKELScannerSettingsBase();
  ~CKELScannerSettingsBase() override;

  // The settings document from the resource, adjusted for DisableButtons and the
  // scanner's NVRAM values, and the current settings rebuilt from it.
  bool Reset();
  // Rebuilds the current-settings document and the engine values.
  bool UpdateCurrent();
  // The full settings document; null when the model is not ready.
  com::Bstr GetSupported();
  // The current-settings document; null before the first UpdateCurrent.
  const com::Bstr& GetCurrent() const { return m_bstrCurrentXml; }
  // Validates a new settings document against the held one and takes it;
  // answers 0, 0x800C (adjusted), 0x8002, 0x8004 or 0x8006. A refusal changes
  // nothing.
  std::uint32_t SetCurrent(const char16_t* newSettingsXml);

  // Keeps, below the store's context node, only the current entries of every
  // enumeration and list; sections left empty disappear. `emptied` tells
  // whether the context node lost all its children.
  bool RemoveNonCurrentItems(SettingsStore& store, bool* emptied);

  // 256 values "0xHH" (after line breaks and runs of blanks fold to one blank)
  // into 256 entries (512 bytes with two-byte entries).
  bool ParseGamma(std::u16string_view text, std::uint8_t* out);
  // Nine values "0xHHH" into nine 16-bit entries.
  bool ParseMatrix(std::u16string_view text, std::uint16_t* out);

  void GetGammaTable(std::uint8_t** red, std::uint8_t** green, std::uint8_t** blue,
                     std::uint16_t* size, bool front);
  const std::uint16_t* GetMartix() const;
  std::u16string GetWindowSourceString() const;
  // HKLM Software\Lumora\<model> (32-bit view) DisableButtons AND 0xC000.
  std::uint32_t ReadDisableButtons();

  virtual bool IsSettingsReady() = 0;
  virtual bool ConvertXmlToSettings(std::u16string_view currentXml) = 0;
  virtual bool SetNetworkData(SettingsStore& newSettings);
  virtual void SetSleepTimeout(int minutes) = 0;
  virtual void SetOffTimeout(int minutes) = 0;
  virtual bool ApplyNvData() = 0;
  virtual bool IsGamma16Bit() { return false; }
  // Writes the network block into the settings document; runs only for
  // network-capable models, whose model class supplies it.
  virtual void ApplyNetworkData() {}

  // Identity, filled by the device object while it opens the scanner.
  std::u16string m_strProductName;
  std::u16string m_strVendorName;
  std::u16string m_strScannerModel;
  std::uint32_t m_ulModelID = 0;
  std::uint32_t m_ulVendorID = 0;
  // Device over-scan in optical-resolution pixels; length limit and over-scan
  // margin in 1/1000 inch.
  std::uint32_t m_ulTopOverscan = 0;
  std::uint32_t m_ulBottomOverscan = 0;
  std::int32_t m_lLengthLimit = 14000;
  std::int32_t m_lOverscanMargin = 500;
  // Network values pass through SetCurrent and ApplyNvData only when set.
  bool m_bNetworkCapable = false;

 protected:
  const char* FeatureLiteral() const override { return "KEL ScannerSettingsBase"; }
  void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));

  WindowTables m_window1{};
  WindowTables m_window2{};
  std::u16string m_strWindowSource1;
  std::u16string m_strWindowSource2;
  std::u16string m_strDriverVersion = u"X, X, X, X";
  std::u16string m_strTwainDsVersion = u"X, X, X, X";
  SettingsStore m_xmlSettings;
  com::Bstr m_bstrCurrentXml;
  bool m_bTwoWindows = false;
  bool m_bAdfAndFlatbed = false;
  bool m_bUseSecondWindow = false;

 private:
  friend class SettingsValidation;

  bool ApplyDisableButtons(std::uint32_t mask);
  bool ClassifyDocumentSources();
  bool ParseHex(std::u16string_view text, int count, int stride, int digits, const char* what,
                std::uint32_t* values);
};

// The XPath of the store's context node: every ancestor's name, with [@ID="..."]
// and [@DependsOnValue="..."] predicates where the node carries them.
com::Bstr GetContextPath(SettingsStore& store);
// Removes every element that carries a ModuleID attribute.
bool RemoveModuleItems(SettingsStore& store);
// One point of the tone curve for brightness, contrast (128 neutral) and gamma.
std::int32_t ToneCurvePoint(std::uint8_t level, std::uint8_t brightness, std::uint8_t contrast,
                            double gamma);

}  // namespace pw::lld
