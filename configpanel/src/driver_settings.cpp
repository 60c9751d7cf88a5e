// The driver-settings page: HWProps.ini, the administrator rule, the presets and the change notification.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "message_boxes.h"
#include "module_base.h"
#include "platform/com/bstr_holder.h"
#include "platform/profile/private_profile.h"
#include "support/xml/msxml6_store_stl.h"
#include "ui_DriversConfig.h"

using namespace pw;
using namespace pw::configpanel;

namespace {

// The ini section that holds every driver key and the profile choice.
constexpr const char* kSection = "TWAIN";
constexpr const char* kIniName = "HWProps.ini";
// Profile value stored for the "Default settings" entry; a stored value that matches neither this
// nor a preset selects "Last used settings".
constexpr const char* kDefaultProfile = "_";
// Profile value stored for "Last used settings", and assumed when there is no ini or no
// DriversProfile key.
constexpr const char* kLastUsedProfile = "@Last@used@";
// A supported document that has this media sensor item shows the auto transfer box.
constexpr const char16_t* kMediaSensorPath = u"/.//Item[@Name=\"Sensor\"][@Type=\"Media\"]";
// A file counts as a preset only when it loads as XML and this stream node can be selected in it.
constexpr const char16_t* kPresetPath =
    u"/Scanner/DocumentSources/List/Item[@Name=\"DocumentSource\"]      /ImageSources/List/Item[@Name=\"ImageSource\"]"
    u"/Streams/List/Item[@Name=\"Stream\"]";

// Translates in the base class's context; Apply compares the combo text against these same
// translations to map the two fixed entries back to their stored values.
QString TrBase(const char* text) { return QCoreApplication::translate("CLHScannerQTModuleBase", text); }

bool IsPreset(const QString& file) {
  support::MSXML6StoreSTL store;
  const std::u16string path = file.toStdU16String();
  return store.LoadFile(path.c_str()) && store.SelectContext(kPresetPath);
}

// A file name that can stand as one line of HWProps.ini.
bool OfferableName(const QString& name) {
  // A CR, LF or NUL in a name would end or split its ini line, so such files are not offered.
  return !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

}  // namespace

// The keys in the order they are read; the write order differs (see ApplyDriverSettings).
struct DriverKey {
  const char* key;
  // A pointer to member, so one table reaches the check box in whichever form driverForm_ holds.
  QCheckBox* Ui::DriversConfig::*box;
};
// readValues_ and kWriteOrder both index this table, so its order must stay in step with both.
static const DriverKey kReadOrder[] = {
    {"EMULATE_WIA_1_0", &Ui::DriversConfig::m_chkDriversWIA1},
    {"DEFAULT_WIA_UI", &Ui::DriversConfig::m_chkDriversDefaultWIAUI},
    {"TWAIN_AutoXfer", &Ui::DriversConfig::m_chkDriversTWAINAutoXfer},
    {"TWAIN_AutoClose", &Ui::DriversConfig::m_chkDriversTWAINAutoClose},
    {"TWAIN_ForceUILess", &Ui::DriversConfig::m_chkDriversTWAINForceUILess},
    {"TWAIN_ProfileOverrides", &Ui::DriversConfig::m_chkDriversTWAINProfileOverrides},
    {"TWAIN_EndUserCompression", &Ui::DriversConfig::m_chkDriversTWAINEndUserCompression},
    {"TWAIN_RememberCompression", &Ui::DriversConfig::m_chkDriversTWAINRememberCompression},
    {"TWAIN_FailOpenNotPresent", &Ui::DriversConfig::m_chkDriversTWAINFailOpenNotPresent},
    {"TWAIN_Topmost", &Ui::DriversConfig::m_chkDriversTWAINTopmost},
    {"TWAIN_Seq_Unsupport", &Ui::DriversConfig::m_chkDriversTWAINUnsupportedErr},
    {"DriversSettingsLock", &Ui::DriversConfig::m_chkDriversLock},
};
// Positions in kReadOrder, in the order the keys are written.
static const std::size_t kWriteOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10};

// An elevated administrator keeps every control. Anyone else gets all twelve boxes and the profile
// combo disabled, with a tooltip saying whether only elevation or administrative rights are
// missing.
void CLHScannerQTModuleBase::ApplyAdministratorRule() {
  if (IsElevatedAdmin()) return;
  const QString tip =
      IsAdminGroupMember()
          ? QCoreApplication::translate("LHScannerQTModuleConfigPanel",
                                        "This option can only be changed when the scanner properties windows are "
                                        "opened from the Windows Control Panel.")
          : QCoreApplication::translate("LHScannerQTModuleConfigPanel",
                                        "You need administrative privileges to change this setting.");
  for (const DriverKey& k : kReadOrder) {
    QCheckBox* box = (*driverForm_).*k.box;
    box->setEnabled(false);
    box->setToolTip(tip);
  }
  driverForm_->m_cbxDriversProfile->setEnabled(false);
  driverForm_->m_cbxDriversProfile->setToolTip(tip);
}

void CLHScannerQTModuleBase::InitDriverControls() {
  if (!driverForm_) return;
  Ui::DriversConfig& ui = *driverForm_;

  com::Bstr supported;
  support::MSXML6StoreSTL store;
  const bool loaded = SendHALControl(hal::KELHAL_CC_GET_SUPPORTED, nullptr, supported.Put(), nullptr, nullptr) == 0 &&
                      !supported.IsNull() && store.ParseXML(supported.Get()) && store.SeekRootNode();
  // With no supported document the auto transfer box is shown but disabled; with the media sensor
  // or a CombineWith value it is shown and left as the form made it; otherwise it is hidden and
  // disabled.
  if (!loaded) {
    ui.m_chkDriversTWAINAutoXfer->show();
    ui.m_chkDriversTWAINAutoXfer->setEnabled(false);
  } else if (store.SetContext(kMediaSensorPath) || HasCombineWith()) {
    ui.m_chkDriversTWAINAutoXfer->show();
  } else {
    ui.m_chkDriversTWAINAutoXfer->hide();
    ui.m_chkDriversTWAINAutoXfer->setEnabled(false);
  }
  if (!vistaOrLater_) ui.m_chkDriversWIA1->hide();

  // No model folder gives an empty path, so every box then reads 0 and Apply reports failure.
  const std::filesystem::path ini = modelProgramFolder_.empty() ? std::filesystem::path() : modelProgramFolder_ / kIniName;
  // Cleared so that each position again matches kReadOrder for the comparison in
  // ApplyDriverSettings.
  readValues_.clear();
  for (const DriverKey& k : kReadOrder) {
    const std::uint32_t value =
        ini.empty() ? 0 : platform::profile::GetPrivateProfileInt(kSection, k.key, 0, ini);
    // Stored before the box is set, so that loading asks nothing.
    if (k.box == &Ui::DriversConfig::m_chkDriversWIA1) initialWia1_ = value != 0 ? 1 : 0;
    ((*driverForm_).*k.box)->setChecked(value != 0);
    readValues_.push_back(value != 0);
  }

  // Filled with the last-used value when there is no ini, so a missing profile leaves the same
  // text on both paths.
  char buffer[1024] = {};
  if (!ini.empty()) {
    platform::profile::GetPrivateProfileString(kSection, "DriversProfile", kLastUsedProfile, buffer, sizeof buffer,
                                               ini);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s", kLastUsedProfile);
  }
  const QString profile = QString::fromUtf8(buffer);

  QComboBox* combo = ui.m_cbxDriversProfile;
  combo->addItem(TrBase("Default settings"));
  combo->addItem(TrBase("Last used settings"));
  // Only an exact "_" selects the default entry.
  combo->setCurrentIndex(profile == QLatin1String(kDefaultProfile) ? 0 : 1);

  const std::filesystem::path presets = PresetsFolder();
  if (!presets.empty()) {
    std::error_code ec;
    // Creating the folder may fail silently; the listing then finds nothing.
    std::filesystem::create_directories(presets, ec);
    QDir dir(QString::fromStdString(presets.string()));
    // Hidden files count and symbolic links do not; the combo follows directory order.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& file : files) {
      const QString name = file.fileName();
      // Files whose names start with LastUsed are never offered, whatever their content.
      if (name.left(8) == QLatin1String("LastUsed") || !OfferableName(name)) continue;
      if (!IsPreset(file.filePath())) continue;
      // The entry drops everything from the last dot: "Office.xml" becomes "Office", "a.b.xml"
      // becomes "a.b", and a name without a dot stays whole.
      const int dot = name.lastIndexOf(QLatin1Char('.'));
      const QString entry = dot < 0 ? name : name.left(dot);
      combo->addItem(entry);
      // When two files give the same entry, the later one stays selected.
      if (entry == profile) combo->setCurrentIndex(combo->count() - 1);
    }
  }
  // Remembered so that Apply writes the profile only after the selection has moved.
  loadedProfileIndex_ = combo->currentIndex();
}

// Writes only for the page at index 1 and always answers 1, reporting failures in a message box
// instead.
std::int32_t CLHScannerQTModuleBase::ApplyDriverSettings() {
  if (pageIndex_ != 1 || !driverForm_) return 1;
  Ui::DriversConfig& ui = *driverForm_;
  const std::filesystem::path ini = modelProgramFolder_.empty() ? std::filesystem::path() : modelProgramFolder_ / kIniName;
  // Without an ini path the save counts as failed even when nothing was changed.
  bool failed = ini.empty();

  // Only what the user changed is written: an untouched page must not replace
  // values it could not read or a profile it could not offer.
  std::int32_t writtenWia1 = initialWia1_;
  for (const std::size_t readIndex : kWriteOrder) {
    const DriverKey& k = kReadOrder[readIndex];
    QCheckBox* box = ui.*k.box;
    bool value = box->isChecked();
    if (k.box == &Ui::DriversConfig::m_chkDriversWIA1) {
      // The WIA 1.0 value is forced off when vistaOrLater_ is false, so a stored 1 is then written
      // back as 0.
      value = value && vistaOrLater_;
      writtenWia1 = value ? 1 : 0;
    }
    // Example: a key read as 0 whose box is still unchecked is skipped, while a key read as 0
    // whose box is now checked is written as "1".
    if (readIndex < readValues_.size() && readValues_[readIndex] == value) continue;
    if (ini.empty() || !platform::profile::WritePrivateProfileString(kSection, k.key, value ? "1" : "0", ini)) {
      failed = true;
    }
  }

  // A preset's entry text is written as it stands; the two fixed entries are written as "_" and
  // "@Last@used@".
  if (ui.m_cbxDriversProfile->currentIndex() != loadedProfileIndex_) {
    QString profile = ui.m_cbxDriversProfile->currentText();
    if (profile == TrBase("Default settings")) {
      profile = QLatin1String(kDefaultProfile);
    } else if (profile == TrBase("Last used settings")) {
      profile = QLatin1String(kLastUsedProfile);
    }
    if (ini.empty() ||
        !platform::profile::WritePrivateProfileString(kSection, "DriversProfile", profile.toStdString(), ini)) {
      failed = true;
    }
  }

  if (failed) {
    Messages().Critical(this, QCoreApplication::translate("LHScannerQTModule", "Error Occurred"),
                        TrBase("The driver settings could not be saved."));
  }
  // The power-cycle prompt follows the WIA 1.0 value Apply arrived at, compared with the one read
  // at load, and appears even when that write failed.
  if (vistaOrLater_ && writtenWia1 != initialWia1_) {
    Messages().Information(this, TrBase("Attention!"), TrBase("Power cycle the scanner and click OK."));
  }
  return 1;
}

// Without a host callback nothing is recorded, not even changed_.
void CLHScannerQTModuleBase::MarkChanged() {
  if (changedCallback_ == nullptr) return;
  changed_ = 1;
  changedCallback_(changedContext_, 1);
}

void CLHScannerQTModuleBase::on_m_chkDriversWIA1_stateChanged(int state) {
  const bool checked = state != Qt::Unchecked;
  // Returning the box to its loaded state asks nothing and marks nothing.
  if (checked == (initialWia1_ != 0)) return;
  if (!Messages().AskYesNo(this, TrBase("Attention!"),
                           TrBase("This will change WIA driver behaviour. Do you want to continue?"))) {
    // Undoing the click fires this handler again with the loaded state, which returns at the check
    // above without asking.
    driverForm_->m_chkDriversWIA1->setChecked(!checked);
    return;
  }
  MarkChanged();
}

// Each of the other boxes and the profile combo marks the page changed on any change.
void CLHScannerQTModuleBase::on_m_chkDriversDefaultWIAUI_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINAutoXfer_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINAutoClose_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINForceUILess_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINProfileOverrides_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINEndUserCompression_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINRememberCompression_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINFailOpenNotPresent_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINTopmost_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversTWAINUnsupportedErr_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_chkDriversLock_stateChanged(int) { MarkChanged(); }
void CLHScannerQTModuleBase::on_m_cbxDriversProfile_currentIndexChanged(int) { MarkChanged(); }

