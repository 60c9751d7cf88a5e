// LHScannerQTModule: a property page or the plug-in object, with the device-settings form.
#pragma once

#include <functional>

#include "module_base.h"

namespace Ui {
// Forward-declared so that only the sources touching the form's members need the generated form
// header.
class LHScannerQTModuleConfigPanel;
}

class LHPanel;

// Default visibility keeps the class's symbols exported from the shared library even when the
// build hides symbols by default, so the plug-in loader can find them.
class __attribute__((visibility("default"))) LHScannerQTModule : public CLHScannerQTModuleBase,
                                          public ILumModuleDocPanel,
                                          public ILumModuleCfgPanel {
  Q_OBJECT
  // The plug-in door: moc makes qt_plugin_instance keep one guarded object.
  Q_PLUGIN_METADATA(IID "Quillon_Pagewell_5150_Qt5Interface" FILE "plugin.json")
  Q_INTERFACES(ILumModuleDocPanel ILumModuleCfgPanel)

 public:
  // The tests build a page with every pointer null, index 0 and no callback, and hand the HAL over
  // afterwards through setModule_Instance.
  LHScannerQTModule(void* connector, QWidget* parent, void* context, std::int32_t pageIndex,
                    pw::configpanel::PageChangedCallback changed);
  // Used for the plug-in instance; Qt's plug-in machinery creates its object through the default
  // constructor.
  LHScannerQTModule();
  // Declared out of line because deviceForm_ holds an incomplete type here, and unique_ptr's
  // deleter needs the complete type where the destructor is defined.
  ~LHScannerQTModule() override;

  // A const page reaches this no-op overload; a non-const page resolves to the override below.
  virtual void notifyChanged() const {}
  void notifyChanged() override;
  // Returns no document panel widget; both tab-name getters return the same tabName_ whatever the
  // index.
  QWidget* getDocPanelUI(unsigned) override { return nullptr; }
  const QString& getDocPanelTabName(unsigned) override { return tabName_; }
  QWidget* getCfgPanelUI(unsigned n) override;
  const QString& getCfgPanelTabName(unsigned) override { return tabName_; }

  std::int32_t ApplyChanges();
  // Returns false when the page has no HAL, as the no-HAL test checks.
  bool GetScannerInfo();
  void Lamp(bool on);
  void ResetButton(const std::u16string& counter);
  void InitControls();
  void InitVars();
  void UpdateDocSettings() {}
  void UpdateAppsSettings() override {}
  // The pointer stays owned by deviceForm_ and is valid only while the page lives.
  Ui::LHScannerQTModuleConfigPanel* DeviceForm() const { return deviceForm_.get(); }

 signals:
  // Emitted after the device actions; the action tests count how often, from zero to two times per
  // action.
  void moduleSettingsHaveChanged(QObject* module) override;
  // Both arguments are non-const references, so receivers connect with QString& parameters.
  void invokeGlobalHelpTopic(QString& topic, QString& docset) override;

 public slots:
  // Slot names follow on_<objectName>_clicked so connectSlotsByName wires them; the defaulted bool
  // lets tests call them with no argument.
  void on_m_btnScnrCfgTimeoutSet_clicked(bool checked = false);
  void on_m_btnScnrCfgTimeoutReset_clicked(bool checked = false);
  void on_m_btnScnrCfgOffTimeoutSet_clicked(bool checked = false);
  void on_m_btnScnrCfgOffTimeoutReset_clicked(bool checked = false);
  void on_m_btnScnrCfgPadCtReset_clicked(bool checked = false);
  void on_m_btnScnrCfgRollerCtReset_clicked(bool checked = false);
  // Sleep, wake and device reset have no widget in either form; a plug-in host invokes them by
  // name.
  void on_m_btnScnrCfgSleep_clicked(bool checked = false);
  void on_m_btnScnrCfgWake_clicked(bool checked = false);
  void on_m_btnScnrCfgResetDevice_clicked(bool checked = false);
  // Only the link "panel_doc_scnr_help" raises a help request; other links are ignored.
  void slotOnLinkActivated(const QString& link);

 protected:
  void OnHalHandedOver() override;

 private:
  // Selects which timeout, sleep or power-off, SetTimeout and ResetTimeout work on.
  enum class Timeout { Sleep, PowerOff };
  void PrepareDeviceForm();
  void SetTimeout(Timeout which);
  void ResetTimeout(Timeout which);
  // Runs one control code with the scanner locked and hands its answer to
  // `onAnswer`; false when the lock was not had.
  bool RunLocked(pw::com::LONG code, const std::u16string& xml, pw::com::VARIANT* bufIn,
                 const std::function<void(pw::com::HRESULT)>& onAnswer, bool& unlocked);
  void ShowError(const QString& text);

  std::unique_ptr<Ui::LHScannerQTModuleConfigPanel> deviceForm_;
  LHPanel* panel_ = nullptr;
};

namespace pw::configpanel {
using ::LHScannerQTModule;
}  // namespace pw::configpanel
