// LHScannerQTModule: its two constructions, InitVars, InitControls and the plug-in interface answers.
#include "scanner_module.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>

#include "lh_panel.h"
#include "message_boxes.h"
#include "prop_page_host.h"
#include "support/log/func_trace_holder.h"
#include "ui_LHScannerQTModuleConfigPanel.h"
#include "unmatched_slots.h"

using namespace pw;
using namespace pw::configpanel;

namespace {
// Blank padding placed between the style-sheet fragments in InitVars.
const QString kBlanks30(30, QLatin1Char(' '));
const QString kBlanks28(28, QLatin1Char(' '));
}  // namespace

// Property-page form: page 0 builds the device form on this widget, page 1 already has its driver
// form from the base, and every page runs InitVars.
LHScannerQTModule::LHScannerQTModule(void* connector, QWidget* parent, void* context, std::int32_t pageIndex,
                                     PageChangedCallback changed)
    : CLHScannerQTModuleBase(connector, parent, context, pageIndex, changed) {
  // Loaded before setupUi, so the form's texts are translated when uic sets them.
  PropPageHost::Instance().LoadTranslations();
  if (pageIndex == 0) {
    deviceForm_ = std::make_unique<Ui::LHScannerQTModuleConfigPanel>();
    {
      // The guard lives only for setupUi, which also connects slots by name.
      UnmatchedSlotWarnings quiet;
      deviceForm_->setupUi(this);
    }
    PrepareDeviceForm();
    AdjustAllSizes();
  }
  InitVars();
}

LHScannerQTModule::LHScannerQTModule() : CLHScannerQTModuleBase() {
  PropPageHost::Instance().LoadTranslations();
  // Plug-in form: the device form goes into a separate LHPanel child instead of this widget.
  panel_ = new LHPanel(this);  // owned by this widget
  deviceForm_ = std::make_unique<Ui::LHScannerQTModuleConfigPanel>();
  deviceForm_->setupUi(panel_);
  {
    UnmatchedSlotWarnings quiet;
    // setupUi(panel_) connects slots on the panel only, so this widget's own slots are connected
    // here explicitly.
    QMetaObject::connectSlotsByName(this);
  }
  InitVars();
  PrepareDeviceForm();
  // Marks the plug-in form; it also lets ApplyChanges apply driver settings, because -1 is not 0.
  pageIndex_ = -1;
}

LHScannerQTModule::~LHScannerQTModule() = default;

void LHScannerQTModule::PrepareDeviceForm() {
  // The date of the first scan stays off the page (the form keeps its row for
  // the value), and the jam counter has no reset.
  deviceForm_->m_lblScnrCfgAboutDofsHdr->hide();
  deviceForm_->m_lblScnrCfgAboutDofsVal->hide();
  deviceForm_->m_btnScnrCfgJamCtReset->hide();
  // A value the scanner never reported stays blank rather than a row of X.
  Ui::LHScannerQTModuleConfigPanel& ui = *deviceForm_;
  for (QLabel* value : {ui.m_lblScnrCfgFwVersionVal, ui.m_lblScnrCfgSerNumVal, ui.m_lblScnrCfgDrvVersionVal,
                        ui.m_lblScnrCfgTwainVersionVal, ui.m_lblScnrCfgAboutDofsVal, ui.m_lblScnrCfgPadCtVal,
                        ui.m_lblScnrCfgRollerCtVal, ui.m_lblScnrCfgJamCtVal, ui.m_lblScnrCfgScanHistoryFlatbedVal,
                        ui.m_lblScnrCfgScanHistorySimplexVal, ui.m_lblScnrCfgScanHistoryDuplexVal}) {
    value->clear();
  }
}

void LHScannerQTModule::InitVars() {
  support::CFuncTraceHolder trace(*this, "LHScannerQTModule::InitVars");
  modelCode_ = QStringLiteral("PW5150");
  tabName_ = QStringLiteral("&") + modelCode_;
  displayName_ = QString::fromUtf8("Quillon\u00ae Pagewell\u00ae 5150");
  // Produces "{", 30 blanks, "background-color:", 30 blanks, a two-stop gradient of one orange,
  // then the repeat and position rules, and closes with 28 blanks and "}".
  styleSheetText_ = QStringLiteral("{") + kBlanks30 + QStringLiteral("background-color:") + kBlanks30 +
                    QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #E67600,stop:1 #E67600);") +
                    kBlanks30 + QStringLiteral("background-repeat: no-repeat;") + kBlanks30 +
                    QStringLiteral("background-position: top left;") + kBlanks28 + QStringLiteral("}");
  fontFileName_ = QStringLiteral("QuillonSans-Bold.ttf");
  // Every file in the :/fonts resource folder is registered, not only fontFileName_.
  const QDir fonts(QStringLiteral(":/fonts"), QStringLiteral("*"));
  for (const QString& file : fonts.entryList(QDir::Files)) {
    // addApplicationFont returns -1 on failure; each failed font raises its own warning through
    // Messages(), which a test can replace.
    if (QFontDatabase::addApplicationFont(fonts.filePath(file)) < 0) {
      Messages().Warning(this, QStringLiteral("Error In Driver UI Module"),
                         QStringLiteral("Unable to load font \"%1\" from the resources.").arg(file));
    }
  }
}

void LHScannerQTModule::InitControls() {
  // The same steps CreatePage runs after handing over the HAL.
  if (NeedsAppsSettingsUpdate()) UpdateAppsSettings();
  if (HasDriverForm()) InitDriverControls();
}

std::int32_t LHScannerQTModule::ApplyChanges() {
  // Always answers 1; the device page (index 0) never applies driver settings.
  if (Changed() && pageIndex_ != 0) ApplyDriverSettings();
  return 1;
}

// A host notification makes the module read the scanner information again.
void LHScannerQTModule::notifyChanged() { GetScannerInfo(); }

QWidget* LHScannerQTModule::getCfgPanelUI(unsigned) {
  // Null when there is no device form, as on the driver page; in the plug-in form this widget sits
  // inside panel_.
  return deviceForm_ ? deviceForm_->layoutWidget : nullptr;
}

