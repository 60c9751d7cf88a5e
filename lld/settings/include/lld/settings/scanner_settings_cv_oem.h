// CScannerSettings_CV_OEM: the PW5150's settings model, with its device data and window conversion.
#pragma once

#include <cstdint>
#include <string_view>

#include "lld/settings/device_data.h"
#include "lld/settings/scanner_settings_base.h"
#include "lld/settings/window_description.h"
#include "lld/settings/window_geometry.h"

namespace pw::lld {

class CScannerSettings_CV_OEM : public CKELScannerSettingsBase {
 public:
  CScannerSettings_CV_OEM();
  ~CScannerSettings_CV_OEM() override;

  bool IsSettingsReady() override { return true; }
  bool ConvertXmlToSettings(std::u16string_view currentXml) override;
  void SetSleepTimeout(int minutes) override;
  void SetOffTimeout(int minutes) override;
  bool ApplyNvData() override;
  bool IsGamma16Bit() override { return false; }

  // Hands over what the device object read from the scanner, then Reset.
  virtual bool Init(const pw5150::ScannerAbilityEx& ability, const pw5150::NVMData& nvm,
                    const NetworkBlock& network, std::u16string_view twainDsVersion,
                    std::u16string_view driverVersion);
  virtual void SetNvData(const pw5150::NVMData& nvm);
  virtual pw5150::NVMData GetNvData();
  virtual void SetNetworkBlock(const NetworkBlock& network);
  virtual NetworkBlock GetNetworkBlock();
  // The second window description while the second one is in use, else the first.
  virtual WindowDescription* GetWindowDescription();
  virtual void SetWindowDescription(const WindowDescription& window);
  // A copy: the device data may be replaced by another thread at any time.
  virtual pw5150::ScannerAbilityEx GetAbility();
  virtual int IsNotContinuous();
  virtual bool IsInitialized();
  virtual int GetOffTimeout();
  // Adds the device's top and bottom over-scan to a feeder window; false when
  // the scanner's optical resolution is 0 or the window leaves its fields.
  virtual bool AddDeviceOverscan(WindowDescription& window);

  // One document source's window, tables and matrix from the current settings;
  // the store is positioned on the source's item.
  bool ConvertXmlToSettingsForSource(SettingsStore& store, WindowDescription& window,
                                     WindowTables& tables, bool flatbed);

  bool TwoWindows() const { return m_bTwoWindows; }
  bool AdfAndFlatbed() const { return m_bAdfAndFlatbed; }
  bool UseSecondWindow() const { return m_bUseSecondWindow; }
  // The scan path answers from the second window description while it scans
  // the second document source.
  void SetUseSecondWindow(bool use) { m_bUseSecondWindow = use; }

 private:
  // Lines, pixels, bytes and the frame in 1/300 inch (conversion step 18); false
  // when a value comes out negative or does not fit its field.
  bool ComputeGeometry(const WindowGeometryInput& in, const pw5150::ScannerAbilityEx& ability,
                       WindowDescription& window);
  bool WriteIdentity(SettingsStore& doc);
  bool WriteCounters(SettingsStore& doc, const pw5150::NVMData& nvm);
  void WriteTimeouts(SettingsStore& doc, const pw5150::NVMData& nvm);

  WindowDescription m_windowDescription1{};
  WindowDescription m_windowDescription2{};
  bool m_bAutoFeedOff = false;
};

}  // namespace pw::lld
