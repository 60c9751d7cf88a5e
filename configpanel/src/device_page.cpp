// The device-settings page: the scanner's identity, counters and time-outs, and the locked device operations.
#include <QSpinBox>

#include "message_boxes.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/variant_holder.h"
#include "scanner_module.h"
#include "support/log/func_trace_holder.h"
#include "support/util/power_off.h"
#include "support/xml/msxml6_store_stl.h"
#include "ui_LHScannerQTModuleConfigPanel.h"

using namespace pw;
using namespace pw::configpanel;

namespace {

// The SET_CURRENT answer that SetTimeout reports as the scanner being in use by another
// application; any other nonzero answer is reported as no connection.
constexpr com::LONG kBusy = 170;
// Node in the GET_SUPPORTED document whose Minimum, Maximum and Step attributes bound the sleep
// spin box.
constexpr const char16_t* kSleepRange = u"/.//HardwareSettings/SleepTimeout/Range/Value";
// Node in the GET_SUPPORTED document that bounds the power-off spin box; SetTimeout also writes
// the power-off minutes at this path in the GET_CURRENT document.
constexpr const char16_t* kOffRange = u"/.//HardwareSettings/OffTimeout/Range/Value";
// Path of the sleep time-out node in the GET_CURRENT document, used both to write the minutes and
// to read its Default attribute.
constexpr const char16_t* kSleepSetReset = u"//SleepTimeout/Range/Value";
// Path whose Default attribute ResetTimeout reads for the power-off time-out.
constexpr const char16_t* kOffReset = u"//./HardwareSettings/OffTimeout/Range/Value";
// The power-off spin box's lowest position when the scanner can be told never to turn off.
constexpr int kNeverPosition = 14;
// Shortest power-off time-out the spin box offers besides Never; a device minimum below it is
// raised to it.
constexpr int kLowestPowerOff = 15;

// Sends one code directly on the HAL; the answer (0, a status or a failure) and its document.
com::HRESULT Control(hal::IKELHAL& hal, com::LONG code, std::u16string_view xmlIn, com::Bstr& xmlOut,
                     com::VARIANT* bufIn = nullptr) {
  // An empty request document leaves the BSTR null rather than holding an empty string.
  com::Bstr in;
  if (!xmlIn.empty()) in = com::Bstr(xmlIn);
  // The HAL always receives an input variant, either the caller's buffer or an empty one; the
  // output variant is discarded.
  com::Variant emptyIn;
  com::Variant out;
  return hal.Control(code, in.Get(), xmlOut.Put(), bufIn != nullptr ? bufIn : emptyIn.Get(), out.Get());
}

// A document is usable only when the BSTR is non-null, parses and has a root node; the checks
// short-circuit in that order.
bool LoadDocument(support::MSXML6StoreSTL& store, const com::Bstr& xml) {
  return !xml.IsNull() && store.ParseXML(xml.Get()) && store.SeekRootNode();
}

// The counter and hardware resets report only their lock and unlock; their own answer goes unreported.
void IgnoreAnswer(com::HRESULT) {}

}  // namespace

void LHScannerQTModule::ShowError(const QString& text) {
  Messages().Critical(this, tr("Error Occurred"), text);
}

// Without the device page's form nothing is filled or shown.
void LHScannerQTModule::OnHalHandedOver() {
  if (getCfgPanelUI(0) == nullptr) return;
  // A sheet that cannot reach the scanner says so at once, not only at the first action.
  if (!hal_) {
    ShowError(tr("No connection with device"));
    return;
  }
  GetScannerInfo();
}

// Fills the device page from two HAL documents: the supported one, which only bounds the spin
// boxes, and the info one, which gives the labels and the current time-outs. Returns whether the
// info document was loaded.
bool LHScannerQTModule::GetScannerInfo() {
  if (!hal_ || !deviceForm_) return false;
  Ui::LHScannerQTModuleConfigPanel& ui = *deviceForm_;

  com::Bstr supportedXml;
  support::MSXML6StoreSTL supported;
  // A failed or empty GET_SUPPORTED leaves `supported` empty, so every SetContext below fails and
  // the spin boxes keep the ranges they already had.
  if (SendHALControl(hal::KELHAL_CC_GET_SUPPORTED, nullptr, supportedXml.Put(), nullptr, nullptr) == 0 &&
      !supportedXml.IsNull()) {
    supported.ParseXML(supportedXml.Get());
  }

  com::Bstr infoXml;
  support::MSXML6StoreSTL info;
  const com::HRESULT hr = Control(*hal_, hal::KELHAL_CC_INFO, {}, infoXml);
  const bool haveInfo = com::SUCCEEDED(hr) && LoadDocument(info, infoXml);
  if (haveInfo) {
    std::u16string text;
    // A missing element leaves its label's text as it was; only the serial number is shown in
    // upper case.
    const auto show = [&](const char16_t* element, QLabel* label, bool upper) {
      if (!info.GetString(element, text)) return;
      const QString value = QString::fromStdU16String(text);
      label->setText(upper ? value.toUpper() : value);
    };
    show(u"SerialNumber", ui.m_lblScnrCfgSerNumVal, true);
    show(u"FirmwareVersion", ui.m_lblScnrCfgFwVersionVal, false);
    show(u"DriverVersion", ui.m_lblScnrCfgDrvVersionVal, false);
    show(u"DateOfFirstScan", ui.m_lblScnrCfgAboutDofsVal, false);
    show(u"TWAINDSVersion", ui.m_lblScnrCfgTwainVersionVal, false);
    // Counters are shown as unsigned numbers: " 42 " shows as 42, and text that is not a number
    // shows as 0.
    const auto count = [&](const char16_t* element, QLabel* label) {
      if (!info.GetString(element, text)) return;
      label->setText(QStringLiteral("%1").arg(QString::fromStdU16String(text).trimmed().toUInt()));
    };
    count(u"PadScanCount", ui.m_lblScnrCfgPadCtVal);
    count(u"RollerScanCount", ui.m_lblScnrCfgRollerCtVal);
    count(u"ADFJamCount", ui.m_lblScnrCfgJamCtVal);
    count(u"FlatbedScanCount", ui.m_lblScnrCfgScanHistoryFlatbedVal);
    count(u"ADFSimplexCount", ui.m_lblScnrCfgScanHistorySimplexVal);
    count(u"ADFDuplexCount", ui.m_lblScnrCfgScanHistoryDuplexVal);

    const auto enableSleep = [&](bool on) {
      for (QWidget* w : {static_cast<QWidget*>(ui.m_spnScnrCfgPwrSave), static_cast<QWidget*>(ui.m_lblScnrCfgPwrSave),
                         static_cast<QWidget*>(ui.m_btnScnrCfgTimeoutSet),
                         static_cast<QWidget*>(ui.m_btnScnrCfgTimeoutReset)}) {
        w->setEnabled(on);
      }
    };
    // The presence of PowerSaveTimeout decides whether the sleep controls are enabled; its value
    // falls back to 15 when it is not a number, and the range falls back to 1 to 240 in steps of
    // 1.
    if (info.GetString(u"PowerSaveTimeout", text)) {
      if (supported.SetContext(kSleepRange)) {
        ui.m_spnScnrCfgPwrSave->setRange(supported.GetAttributeInt(u"Minimum", 1),
                                         supported.GetAttributeInt(u"Maximum", 240));
        ui.m_spnScnrCfgPwrSave->setSingleStep(supported.GetAttributeInt(u"Step", 1));
      }
      ui.m_spnScnrCfgPwrSave->setValue(info.GetInt(u"PowerSaveTimeout", 15));
      enableSleep(true);
      ui.m_spnScnrCfgPwrSave->setToolTip(
          tr("Input the number of minutes you want the scanner to wait before it goes into sleep mode"));
      ui.m_btnScnrCfgTimeoutSet->setToolTip(tr("Save any changes in the sleep mode field"));
      ui.m_btnScnrCfgTimeoutReset->setToolTip(tr("Reset to the default sleep mode timeout"));
    } else {
      enableSleep(false);
      ui.m_spnScnrCfgPwrSave->setToolTip(tr("This value cannot be adjusted"));
      ui.m_btnScnrCfgTimeoutSet->setToolTip(tr("This value cannot be set"));
      ui.m_btnScnrCfgTimeoutReset->setToolTip(tr("This value cannot be reset"));
    }

    QWidget* const offWidgets[] = {ui.m_spnScnrCfgPwrOff, ui.m_lblScnrCfgPwrOff, ui.m_btnScnrCfgOffTimeoutSet,
                                   ui.m_btnScnrCfgOffTimeoutReset};
    // Without PowerOffTimeout the four power-off widgets are hidden rather than disabled.
    if (info.GetString(u"PowerOffTimeout", text)) {
      for (QWidget* w : offWidgets) w->setVisible(true);
      QSpinBox* spin = ui.m_spnScnrCfgPwrOff;
      // When power-off is disabled on this system, the box shows 0 and all its controls are
      // disabled, whatever the device reports.
      if (support::IsPowerOffDisabled()) {
        spin->setMinimum(0);
        spin->setValue(0);
        for (QWidget* w : offWidgets) w->setEnabled(false);
        spin->setToolTip(tr("This value cannot be adjusted"));
        ui.m_btnScnrCfgOffTimeoutSet->setToolTip(tr("This value cannot be set"));
        ui.m_btnScnrCfgOffTimeoutReset->setToolTip(tr("This value cannot be reset"));
      } else {
        int value = info.GetInt(u"PowerOffTimeout", 0);
        if (supported.SetContext(kOffRange)) {
          const int minimum = supported.GetAttributeInt(u"Minimum", 0);
          // A device minimum of 0 means the device accepts never, and position 14 stands for it.
          // QSpinBox clamps setValue to the range, so a reported 0 becomes 14 and shows Never,
          // while a reported 5 is raised to 15 by the line below.
          if (minimum == 0) {
            spin->setMinimum(kNeverPosition);
            spin->setSpecialValueText(tr("Never"));
            // Only 0 means never: a short time-out shows as the shortest one
            // offered, so that the next set does not switch power-off off.
            if (value >= 1 && value < kLowestPowerOff) value = kLowestPowerOff;
          } else {
            // Example: a device minimum of 10 gives 15, and one of 30 gives 30.
            spin->setMinimum(std::max(minimum, kLowestPowerOff));
            spin->setSpecialValueText(QString());
          }
          spin->setMaximum(supported.GetAttributeInt(u"Maximum", 4320));
          spin->setSingleStep(supported.GetAttributeInt(u"Step", 1));
          spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        }
        spin->setValue(value);
        for (QWidget* w : offWidgets) w->setEnabled(true);
        spin->setToolTip(tr("Input the number of minutes you want the scanner to wait before it turns itself off"));
        ui.m_btnScnrCfgOffTimeoutSet->setToolTip(tr("Save any changes in the power off field"));
        ui.m_btnScnrCfgOffTimeoutReset->setToolTip(tr("Reset to the default power off timeout"));
      }
    } else {
      for (QWidget* w : offWidgets) w->setVisible(false);
    }
  }

  // Counter resets need an elevated administrator; otherwise both reset buttons are disabled. The
  // elevated branch only sets tooltips and enables nothing.
  if (IsElevatedAdmin()) {
    ui.m_btnScnrCfgPadCtReset->setToolTip(tr("Reset the scan count back to 0 after the pad has been replaced"));
    ui.m_btnScnrCfgRollerCtReset->setToolTip(
        tr("Reset the scan count back to 0 after the rollers have been replaced"));
  } else {
    for (QPushButton* b : {ui.m_btnScnrCfgPadCtReset, ui.m_btnScnrCfgRollerCtReset}) {
      b->setEnabled(false);
      b->setToolTip(tr("You need administrative privileges to reset this counter"));
    }
  }
  // The result reflects only the info document; the administrator part runs either way.
  return haveInfo;
}

// Reads the whole current-settings document, writes the spin box's minutes into one node and sends
// the document back with SET_CURRENT; a success refreshes the page from the device.
void LHScannerQTModule::SetTimeout(Timeout which) {
  Ui::LHScannerQTModuleConfigPanel& ui = *deviceForm_;
  QSpinBox* spin = which == Timeout::Sleep ? ui.m_spnScnrCfgPwrSave : ui.m_spnScnrCfgPwrOff;
  QPushButton* button = which == Timeout::Sleep ? ui.m_btnScnrCfgTimeoutSet : ui.m_btnScnrCfgOffTimeoutSet;
  if (!hal_) {
    ShowError(tr("No connection with device"));
    return;
  }
  // The button stays disabled while the HAL calls run, and it is enabled again on every path past
  // the connection check.
  button->setEnabled(false);
  // Starts as a failure, so any step that fails before SET_CURRENT is sent reports no connection.
  com::HRESULT outcome = 1;
  com::Bstr current;
  if (Control(*hal_, hal::KELHAL_CC_GET_CURRENT, {}, current) == 0) {
    support::MSXML6StoreSTL store;
    if (LoadDocument(store, current) && store.SetContext(which == Timeout::Sleep ? kSleepSetReset : kOffRange)) {
      // The entry that reads "Never" carries no number: it is sent as 0.
      const bool never = !spin->specialValueText().isEmpty() && spin->value() == spin->minimum();
      // Example: a box showing 30 sends 30, while the Never position sends 0 instead of 14.
      const int minutes = never ? 0 : static_cast<int>(spin->cleanText().toUInt());
      std::u16string xml;
      if (store.SetContextInt(minutes) && store.GetDocumentXml(xml)) {
        com::Bstr ignored;
        outcome = Control(*hal_, hal::KELHAL_CC_SET_CURRENT, xml, ignored);
      }
    }
  }
  if (outcome == kBusy) {
    ShowError(tr("The scanner is in use by another application."));
  } else if (outcome != 0) {
    ShowError(tr("No connection with device"));
  } else {
    GetScannerInfo();
  }
  // Emitted after a failure as well as after a success.
  emit moduleSettingsHaveChanged(this);
  button->setEnabled(true);
}

// Takes the device's Default attribute from the current-settings document, puts it in the spin box
// and saves it through SetTimeout, which shows its own errors and emits its own change signal.
void LHScannerQTModule::ResetTimeout(Timeout which) {
  Ui::LHScannerQTModuleConfigPanel& ui = *deviceForm_;
  QSpinBox* spin = which == Timeout::Sleep ? ui.m_spnScnrCfgPwrSave : ui.m_spnScnrCfgPwrOff;
  QPushButton* button = which == Timeout::Sleep ? ui.m_btnScnrCfgTimeoutReset : ui.m_btnScnrCfgOffTimeoutReset;
  if (!hal_) {
    ShowError(tr("No connection with device"));
    return;
  }
  button->setEnabled(false);
  bool done = false;
  com::Bstr current;
  if (Control(*hal_, hal::KELHAL_CC_GET_CURRENT, {}, current) == 0) {
    support::MSXML6StoreSTL store;
    if (LoadDocument(store, current) && store.SetContext(which == Timeout::Sleep ? kSleepSetReset : kOffReset)) {
      // -1 marks a missing or non-numeric Default; any value of 0 and above is used.
      const int fallback = store.GetAttributeInt(u"Default", -1);
      if (fallback >= 0) {
        // setValue clamps to the range: a power-off Default of 0 with the Never entry lands on
        // position 14, which SetTimeout then sends as 0.
        spin->setValue(fallback);
        SetTimeout(which);
        // Counts as done once SetTimeout has run, even if SetTimeout reported a failure itself.
        done = true;
      }
    }
  }
  if (!done) ShowError(tr("No connection with device"));
  emit moduleSettingsHaveChanged(this);
  button->setEnabled(true);
}

// Locks the scanner, sends one code, passes the HAL's answer to onAnswer and unlocks. Returns
// false only when nothing was sent (no HAL, busy or failed lock); `unlocked` tells whether the
// unlock after a sent code succeeded.
bool LHScannerQTModule::RunLocked(com::LONG code, const std::u16string& xml, com::VARIANT* bufIn,
                                  const std::function<void(com::HRESULT)>& onAnswer, bool& unlocked) {
  unlocked = false;
  if (!hal_) {
    ShowError(tr("No connection with device"));
    return false;
  }
  com::LONG status = 0;
  switch (LockForOperation(status)) {
    case LockOutcome::Busy:
      ShowError(tr("The scanner is in use by another application."));
      return false;
    case LockOutcome::Failed:
      ShowError(tr("No connection with device"));
      return false;
    case LockOutcome::Locked:
      break;
  }
  com::Bstr ignored;
  // onAnswer runs before the unlock, so its error box appears while the scanner is still locked.
  onAnswer(Control(*hal_, code, xml, ignored, bufIn));
  // The lock status is handed back to the unlock; an unlock failure shows no connection even when
  // the code itself succeeded.
  unlocked = UnlockAfterOperation(status);
  if (!unlocked) ShowError(tr("No connection with device"));
  return true;
}

// Sends the counter's path, such as /KELScanner/PadScanCount, with a UI4 0 as the input buffer.
void LHScannerQTModule::ResetButton(const std::u16string& counter) {
  com::Variant zero = com::Variant::UI4(0);
  bool unlocked = false;
  // The refresh that follows shows whether the counter went back to 0.
  if (RunLocked(hal::KELHAL_CC_RESET_SCANNER_COUNTER, u"/KELScanner/" + counter, zero.Get(), IgnoreAnswer,
                unlocked) &&
      unlocked) {
    // Refreshes only when the code was sent and the unlock succeeded.
    GetScannerInfo();
  }
}

// Sends 1 or 0 as a UI4 for the Lamp1 item; the sleep button sends 0 and the wake button sends 1.
void LHScannerQTModule::Lamp(bool on) {
  com::Variant state = com::Variant::UI4(on ? 1 : 0);
  bool unlocked = false;
  // A failed answer and a failed unlock each show their own message, so one click can show two.
  RunLocked(hal::KELHAL_CC_CONTROL, u"//Item[@ID='Lamp1']", state.Get(), [this](com::HRESULT answer) {
    if (answer != 0) ShowError(tr("No connection with device"));
  }, unlocked);
}

void LHScannerQTModule::on_m_btnScnrCfgTimeoutSet_clicked(bool) { SetTimeout(Timeout::Sleep); }
void LHScannerQTModule::on_m_btnScnrCfgOffTimeoutSet_clicked(bool) { SetTimeout(Timeout::PowerOff); }
void LHScannerQTModule::on_m_btnScnrCfgTimeoutReset_clicked(bool) { ResetTimeout(Timeout::Sleep); }
void LHScannerQTModule::on_m_btnScnrCfgOffTimeoutReset_clicked(bool) { ResetTimeout(Timeout::PowerOff); }

void LHScannerQTModule::on_m_btnScnrCfgPadCtReset_clicked(bool) {
  ResetButton(u"PadScanCount");
  emit moduleSettingsHaveChanged(this);
}

void LHScannerQTModule::on_m_btnScnrCfgRollerCtReset_clicked(bool) {
  ResetButton(u"RollerScanCount");
  emit moduleSettingsHaveChanged(this);
}

void LHScannerQTModule::on_m_btnScnrCfgSleep_clicked(bool) {
  Lamp(false);
  emit moduleSettingsHaveChanged(this);
}

void LHScannerQTModule::on_m_btnScnrCfgWake_clicked(bool) {
  Lamp(true);
  emit moduleSettingsHaveChanged(this);
}

// The reset is sent with no request document and no input buffer.
void LHScannerQTModule::on_m_btnScnrCfgResetDevice_clicked(bool) {
  bool unlocked = false;
  // The HAL answers even a hardware reset that worked with 12, so the answer tells nothing; the refresh shows the
  // device as it came back.
  if (!RunLocked(hal::KELHAL_CC_RESET_HARDWARE, {}, nullptr, IgnoreAnswer, unlocked)) {
    // Nothing was sent, so the change signal is not emitted either.
    return;
  }
  if (unlocked) GetScannerInfo();
  emit moduleSettingsHaveChanged(this);
}

// Only the scanner help link is handled; any other link is logged as a warning when warning
// logging is on and a log object exists.
void LHScannerQTModule::slotOnLinkActivated(const QString& link) {
  // The trace holder is tested before use because it may hold no tracer.
  support::CFuncTraceHolder trace(*this, "slotOnLinkActivated");
  if (trace) trace->TraceMsg("link = %s", link.toUtf8().constData());
  if (link == QLatin1String("panel_doc_scnr_help")) {
    QString topic = QStringLiteral("Scanner_Help_CSH.htm");
    QString docset = QStringLiteral("docset_scanner_panel");
    emit invokeGlobalHelpTopic(topic, docset);
  } else if ((_getFeatureFlag() & support::kLogWarning) && GetLogObject()) {
    LogFmtWarn("There is no handler implemented for the link \"%s\".", link.toUtf8().constData());
  }
}

