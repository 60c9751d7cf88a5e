// CLHScannerQTModuleBase: the panel's module base with HAL access, device identity, admin checks and the driver page.
#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "configpanel/property_pages.h"
#include "hal/control_codes.h"
#include "hal/kelhal.h"
#include "host_interfaces.h"
#include "platform/com/com_ptr.h"
#include "support/log/log_block.h"

class QSpinBox;

namespace Ui {
class DriversConfig;
}

namespace pw::configpanel {


// One pending change of the supported-settings document.
struct SettingChange {
  QString xpath;
  QString attribute;
  QString value;
};

}  // namespace pw::configpanel

// The class names are the ones a host asks for (className, inherits, qt_metacast),
// so the module classes stand outside the namespace.
// Logging stays off unless a host hands a log-object holder to SetLogObject2.
class CLHScannerQTModuleBase : public QWidget,
                               public ILumModuleBase,
                               public ILumModuleScanner,
                               public pw::support::LogBlock {
  Q_OBJECT
  Q_INTERFACES(ILumModuleBase ILumModuleScanner)

 public:
  // Property-page form; page index 1 builds the driver-settings form.
  CLHScannerQTModuleBase(void* connector, QWidget* parent, void* context, std::int32_t pageIndex,
                         pw::configpanel::PageChangedCallback changed);
  // Plug-in form.
  CLHScannerQTModuleBase();
  ~CLHScannerQTModuleBase() override;

  virtual bool NeedsAppsSettingsUpdate() { return false; }
  virtual std::u16string GetModuleVersionString(const std::u16string& path);
  virtual bool IsElevatedAdmin();
  virtual bool IsAdminGroupMember();
  virtual pw::com::HRESULT SendHALControl(pw::com::LONG code, pw::com::BSTR xmlIn, pw::com::BSTR* xmlOut, pw::com::VARIANT* bufIn,
                                      pw::com::VARIANT* bufOut);
  virtual bool IsFirmwareUpdaterAsking();
  virtual void setNotAsking(std::uint32_t value);
  virtual void UpdateAppsSettings() {}
  virtual void AlignSpinBoxPrefix(QSpinBox* first, QSpinBox* second);

  // ILumModuleBase
  void setGuid(QString& guid) override;
  void setModule_Instance(pw::com::IDispatch* dispatch) override;
  int getModuleType() override { return 1; }
  QStringList getModelList() override { return {modelCode_}; }
  const QString& getModelName() override { return modelCode_; }
  QPixmap* getImage(unsigned kind) override;
  bool isModuleEnabled() override { return true; }
  // ILumModuleScanner
  const QString& getScannerName() override { return displayName_; }
  const QString& getStyleSheet() override { return styleSheetText_; }
  const QString& getFontFileName() override { return fontFileName_; }
  QString mapString(QString text) override { return text; }
  void setStringValue(QString) override {}
  void* getScannerObject() override { return nullptr; }

  // The device key under HKEY_LOCAL_MACHINE whose HAL_CLSID is the service class identifier.
  std::u16string FindDeviceClassKey() const;
  std::u16string ReadDeviceValue(std::u16string_view name) const;
  bool HasCombineWith() const;
  // The folder of HWProps.ini; empty when the model folder name is unusable.
  const std::filesystem::path& ModelProgramFolder() const { return modelProgramFolder_; }
  std::filesystem::path PresetsFolder() const;
  const QString& Title() const { return title_; }
  std::int32_t PageIndex() const { return pageIndex_; }
  bool Changed() const { return changed_ != 0; }
  bool HasDriverForm() const { return driverForm_ != nullptr; }
  Ui::DriversConfig* DriverForm() const { return driverForm_.get(); }

  // Driver page.
  void InitDriverControls();
  std::int32_t ApplyDriverSettings();

  // Pending changes for OnSettingsChangedTimer (the host's way in; nothing here adds any).
  QList<pw::configpanel::SettingChange>& PendingSettingChanges() { return pending_; }

 public slots:
  void on_m_chkDriversDefaultWIAUI_stateChanged(int state);
  void on_m_chkDriversWIA1_stateChanged(int state);
  void on_m_chkDriversTWAINAutoXfer_stateChanged(int state);
  void on_m_chkDriversTWAINAutoClose_stateChanged(int state);
  void on_m_chkDriversTWAINForceUILess_stateChanged(int state);
  void on_m_chkDriversTWAINProfileOverrides_stateChanged(int state);
  void on_m_chkDriversTWAINEndUserCompression_stateChanged(int state);
  void on_m_chkDriversTWAINRememberCompression_stateChanged(int state);
  void on_m_chkDriversTWAINFailOpenNotPresent_stateChanged(int state);
  void on_m_chkDriversTWAINTopmost_stateChanged(int state);
  void on_m_chkDriversTWAINUnsupportedErr_stateChanged(int state);
  void on_m_chkDriversLock_stateChanged(int state);
  void on_m_cbxDriversProfile_currentIndexChanged(int index);
  void OnSettingsChangedTimer();

 protected:
  // Runs `code` on the HAL with the lock held; 170 busy, other non-zero: no connection.
  enum class LockOutcome { Locked, Busy, Failed };
  LockOutcome LockForOperation(pw::com::LONG& status);
  bool UnlockAfterOperation(pw::com::LONG& status);
  const char* FeatureLiteral() const override { return ""; }
  void AdjustAllSizes();
  // The device page reads the scanner when it has its form.
  virtual void OnHalHandedOver() {}
  void MarkChanged();
  pw::com::ComPtr<pw::hal::IKELHAL>& Hal() { return hal_; }

  QString modelCode_;
  QString displayName_;
  QString tabName_;
  QString styleSheetText_;
  QString fontFileName_;
  QString title_;
  std::u16string serviceClassId_;
  pw::com::ComPtr<pw::hal::IKELHAL> hal_;
  void* connector_ = nullptr;
  QWidget* parentWidget_ = nullptr;
  std::u16string friendlyName_;
  std::u16string modelFolderName_;
  std::u16string deviceKeyPath_;
  std::int32_t initialWia1_ = 0;
  std::filesystem::path modelProgramFolder_;
  std::int32_t pageIndex_ = -1;
  std::int32_t changed_ = 0;
  bool vistaOrLater_ = true;
  std::unique_ptr<Ui::DriversConfig> driverForm_;
  QTimer settingsTimer_;
  QList<pw::configpanel::SettingChange> pending_;
  std::vector<bool> readValues_;  // the driver options as read, in read order
  int loadedProfileIndex_ = -1;
  pw::configpanel::PageChangedCallback changedCallback_ = nullptr;
  void* changedContext_ = nullptr;

 private:
  void BuildDriverForm();
  void ApplyAdministratorRule();
  void SetModelProgramFolder();
  QString FirmwareUpdaterKey() const;
};

namespace pw::configpanel {
using ::CLHScannerQTModuleBase;
}  // namespace pw::configpanel
