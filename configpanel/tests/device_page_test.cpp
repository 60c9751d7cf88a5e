// The device-settings page: documents to widgets, and its actions against the fake HAL's answers.
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "panel_fixture.h"
#include "platform/com/object.h"
#include "platform/registry/key.h"
#include "scanner_module.h"
#include "ui_LHScannerQTModuleConfigPanel.h"

namespace pw::configpanel::testing {
namespace {

// The defaults give a power-off of 60 and a sleep of 20; passing an empty string drops that
// element, as the missing-timeouts test does.
std::u16string Info(const std::u16string& powerOff = u"<PowerOffTimeout>60</PowerOffTimeout>",
                    const std::u16string& sleep = u"<PowerSaveTimeout>20</PowerSaveTimeout>") {
  // The serial number is lower case here, so the "AB12CD" the label shows proves the page
  // upper-cases it.
  return u"<KELScanner><SerialNumber>ab12cd</SerialNumber><FirmwareVersion>1.02</FirmwareVersion>"
         u"<DriverVersion>2.3.4</DriverVersion><TWAINDSVersion>5.6</TWAINDSVersion>"
         u"<DateOfFirstScan>2024 03 05</DateOfFirstScan>" +
         sleep + powerOff +
         u"<PadScanCount>1234</PadScanCount><RollerScanCount>56</RollerScanCount><ADFJamCount>7</ADFJamCount>"
         u"<FlatbedScanCount>8</FlatbedScanCount><ADFSimplexCount>9</ADFSimplexCount>"
         u"<ADFDuplexCount>10</ADFDuplexCount></KELScanner>";
}

// offMinimum is inserted verbatim as the OffTimeout Minimum attribute, which is what the power-off
// cases vary.
std::u16string Settings(const std::u16string& offMinimum, int sleep = 15, int off = 0) {
  return u"<Settings><HardwareSettings><SleepTimeout><Range><Value Minimum=\"1\" Maximum=\"240\" Step=\"1\" "
         u"Default=\"15\">" +
         QString::number(sleep).toStdU16String() +
         u"</Value></Range></SleepTimeout><OffTimeout><Range><Value Minimum=\"" + offMinimum +
         u"\" Maximum=\"4320\" Step=\"1\" Default=\"0\">" + QString::number(off).toStdU16String() +
         u"</Value></Range></OffTimeout></HardwareSettings></Settings>";
}

class DevicePageTest : public PanelTest {
 protected:
  // The three default answers let a page read the scanner fully whenever it is handed a HAL.
  void SetUp() override {
    PanelTest::SetUp();
    EnsureApplication();
    WriteDeviceKey();
    Script().answers[hal::KELHAL_CC_INFO] = {0, Info()};
    Script().answers[hal::KELHAL_CC_GET_SUPPORTED] = {0, Settings(u"0")};
    Script().answers[hal::KELHAL_CC_GET_CURRENT] = {0, Settings(u"0", 20, 60)};
  }
  // A device page handed a fresh fake HAL (which reads the scanner).
  std::unique_ptr<LHScannerQTModule> Page(bool withHal = true) {
    auto page = std::make_unique<LHScannerQTModule>(nullptr, nullptr, nullptr, 0, nullptr);
    QString guid = QString::fromStdU16String(kServiceClsid);
    page->setGuid(guid);
    if (withHal) {
      com::ComPtr<FakeHal> hal = com::MakeObject<FakeHal>();
      page->setModule_Instance(hal.Get());
    }
    Script().calls.clear();
    Script().xmlIn.clear();
    Script().bufIn.clear();
    return page;
  }
};

TEST_F(DevicePageTest, InformationDocumentFillsTheLabelsAndSpinBoxes) {
  auto page = Page();
  Ui::LHScannerQTModuleConfigPanel& ui = *page->DeviceForm();
  EXPECT_EQ(ui.m_lblScnrCfgSerNumVal->text(), QStringLiteral("AB12CD"));
  EXPECT_EQ(ui.m_lblScnrCfgFwVersionVal->text(), QStringLiteral("1.02"));
  EXPECT_EQ(ui.m_lblScnrCfgDrvVersionVal->text(), QStringLiteral("2.3.4"));
  EXPECT_EQ(ui.m_lblScnrCfgTwainVersionVal->text(), QStringLiteral("5.6"));
  EXPECT_EQ(ui.m_lblScnrCfgPadCtVal->text(), QStringLiteral("1234"));
  EXPECT_EQ(ui.m_lblScnrCfgScanHistoryDuplexVal->text(), QStringLiteral("10"));
  // 20 comes from the information document, and the maximum of 240 comes from the supported range.
  EXPECT_EQ(ui.m_spnScnrCfgPwrSave->value(), 20);
  EXPECT_EQ(ui.m_spnScnrCfgPwrSave->maximum(), 240);
  EXPECT_TRUE(ui.m_btnScnrCfgTimeoutSet->isEnabled());
  EXPECT_EQ(ui.m_btnScnrCfgTimeoutSet->toolTip(), QStringLiteral("Save any changes in the sleep mode field"));
  // The date-of-first-scan header stays hidden even though its value label is filled.
  EXPECT_TRUE(ui.m_lblScnrCfgAboutDofsHdr->isHidden());
  EXPECT_EQ(ui.m_lblScnrCfgAboutDofsVal->text(), QStringLiteral("2024 03 05"));
  EXPECT_TRUE(ui.m_btnScnrCfgJamCtReset->isHidden());
  EXPECT_EQ(page->Title(), QStringLiteral("Pagewell 5150 #2 Properties"));
}

// Traced from the cases: a supported minimum of 0 shows 14 as "Never", and values 1 and 14 round
// up to 15; a minimum of 5 allows no "Never" and shows 15; a minimum of 30 raises a value of 20 to
// 30.
TEST_F(DevicePageTest, PowerOffRangeAndNever) {
  struct Case {
    std::u16string minimum;
    int value;
    int shownMinimum;
    int shownValue;
    const char* text;
  };
  for (const Case& c : {Case{u"0", 0, 14, 14, "Never"}, Case{u"0", 1, 14, 15, "15 minute(s)"},
                        Case{u"0", 14, 14, 15, "15 minute(s)"}, Case{u"0", 60, 14, 60, "60 minute(s)"},
                        Case{u"5", 60, 15, 60, "60 minute(s)"}, Case{u"30", 20, 30, 30, "30 minute(s)"}}) {
    SCOPED_TRACE(c.value);
    // Both answers are replaced on each pass so that each case's page reads its own range and
    // value.
    Script().answers[hal::KELHAL_CC_GET_SUPPORTED] = {0, Settings(c.minimum)};
    Script().answers[hal::KELHAL_CC_INFO] = {
        0, Info(u"<PowerOffTimeout>" + QString::number(c.value).toStdU16String() + u"</PowerOffTimeout>")};
    auto page = Page();
    QSpinBox* spin = page->DeviceForm()->m_spnScnrCfgPwrOff;
    EXPECT_EQ(spin->minimum(), c.shownMinimum);
    EXPECT_EQ(spin->maximum(), 4320);
    EXPECT_EQ(spin->value(), c.shownValue);
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.text));
  }
}

// With both timeouts absent, the sleep box is disabled and the power-off controls are hidden; the
// rights given through SetAdmin(false, true) are not enough to reset counters.
TEST_F(DevicePageTest, MissingTimeoutsAndRightsShapeTheControls) {
  Script().answers[hal::KELHAL_CC_INFO] = {0, Info(u"", u"")};
  SetAdmin(false, true);
  auto page = Page();
  Ui::LHScannerQTModuleConfigPanel& ui = *page->DeviceForm();
  EXPECT_FALSE(ui.m_spnScnrCfgPwrSave->isEnabled());
  EXPECT_EQ(ui.m_spnScnrCfgPwrSave->toolTip(), QStringLiteral("This value cannot be adjusted"));
  EXPECT_EQ(ui.m_btnScnrCfgTimeoutReset->toolTip(), QStringLiteral("This value cannot be reset"));
  EXPECT_TRUE(ui.m_spnScnrCfgPwrOff->isHidden());
  EXPECT_TRUE(ui.m_btnScnrCfgOffTimeoutSet->isHidden());
  for (QPushButton* b : {ui.m_btnScnrCfgPadCtReset, ui.m_btnScnrCfgRollerCtReset}) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->toolTip(), QStringLiteral("You need administrative privileges to reset this counter"));
  }
}

// The registry value overrides the 60 from the information document: the spin box shows 0 and is
// locked.
TEST_F(DevicePageTest, DisabledPowerOffShowsZeroAndLocksTheControls) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"software\\lumora",
                       registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_64KEY),
            0u);
  key.SetDword(u"DisablePowerOff", 1);
  auto page = Page();
  QSpinBox* spin = page->DeviceForm()->m_spnScnrCfgPwrOff;
  EXPECT_EQ(spin->value(), 0);
  EXPECT_FALSE(spin->isEnabled());
  EXPECT_EQ(page->DeviceForm()->m_btnScnrCfgOffTimeoutSet->toolTip(), QStringLiteral("This value cannot be set"));
}

// Traced from the cases: a lock or control answer of 170 gives the busy box, while E_FAIL or 12
// gives no connection; a failed step stops the codes that would follow it.
TEST_F(DevicePageTest, ActionsAgainstHalAnswers) {
  const QString noConnection = QStringLiteral("No connection with device");
  const QString busy = QStringLiteral("The scanner is in use by another application.");
  struct Case {
    const char* name;
    std::function<void(HalScript&)> script;
    std::function<void(LHScannerQTModule&)> act;
    std::vector<com::LONG> codes;  // control codes sent, in order
    std::vector<QString> boxes;
    // Sleep reset sends 7 twice and emits twice; a device reset whose lock fails or is busy emits
    // nothing.
    int emits = 1;  // moduleSettingsHaveChanged signals
  };
  const std::vector<Case> cases = {
      {"sleep set", [](HalScript&) {}, [](LHScannerQTModule& p) { p.on_m_btnScnrCfgTimeoutSet_clicked(); },
       {7, 8, 6, 4}, {}},
      {"sleep set busy", [](HalScript& s) { s.answers[8] = {170, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgTimeoutSet_clicked(); }, {7, 8}, {busy}},
      {"sleep set without current", [](HalScript& s) { s.answers[7] = {com::E_FAIL, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgTimeoutSet_clicked(); }, {7}, {noConnection}},
      {"sleep reset", [](HalScript&) {}, [](LHScannerQTModule& p) { p.on_m_btnScnrCfgTimeoutReset_clicked(); },
       {7, 7, 8, 6, 4}, {}, 2},
      {"pad reset", [](HalScript&) {}, [](LHScannerQTModule& p) { p.on_m_btnScnrCfgPadCtReset_clicked(); },
       {19, 6, 4}, {}},
      {"pad reset busy", [](HalScript& s) { s.lockHr = 170; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgPadCtReset_clicked(); }, {}, {busy}},
      {"pad reset lock fails", [](HalScript& s) { s.lockHr = com::E_FAIL; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgPadCtReset_clicked(); }, {}, {noConnection}},
      {"pad reset lock answers 12", [](HalScript& s) { s.lockHr = 12; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgPadCtReset_clicked(); }, {}, {noConnection}},
      {"lamp busy", [](HalScript& s) { s.lockHr = 170; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgWake_clicked(); }, {}, {busy}},
      {"device reset lock busy", [](HalScript& s) { s.lockHr = 170; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgResetDevice_clicked(); }, {}, {busy}, 0},
      // The counter and hardware resets' own answers go unreported, whatever they are; the refresh still runs.
      {"roller reset refused", [](HalScript& s) { s.answers[19] = {com::E_FAIL, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgRollerCtReset_clicked(); }, {19, 6, 4}, {}},
      {"pad reset answers 12", [](HalScript& s) { s.answers[19] = {12, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgPadCtReset_clicked(); }, {19, 6, 4}, {}},
      {"device reset", [](HalScript&) {}, [](LHScannerQTModule& p) { p.on_m_btnScnrCfgResetDevice_clicked(); },
       {10, 6, 4}, {}},
      {"device reset answers 12", [](HalScript& s) { s.answers[10] = {12, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgResetDevice_clicked(); }, {10, 6, 4}, {}},
      {"device reset refused", [](HalScript& s) { s.answers[10] = {com::E_FAIL, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgResetDevice_clicked(); }, {10, 6, 4}, {}},
      {"device reset answers 170", [](HalScript& s) { s.answers[10] = {170, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgResetDevice_clicked(); }, {10, 6, 4}, {}},
      {"device reset lock fails", [](HalScript& s) { s.lockHr = com::E_FAIL; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgResetDevice_clicked(); }, {}, {noConnection}, 0},
      {"unlock fails", [](HalScript& s) { s.unlockHr = com::E_FAIL; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgResetDevice_clicked(); }, {10}, {noConnection}},
      // A counter whose unlock fails is not read back: the page keeps what it showed.
      {"pad reset unlock fails", [](HalScript& s) { s.unlockHr = com::E_FAIL; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgPadCtReset_clicked(); }, {19}, {noConnection}},
      {"lamp on", [](HalScript&) {}, [](LHScannerQTModule& p) { p.on_m_btnScnrCfgWake_clicked(); }, {18}, {}},
      {"lamp refused", [](HalScript& s) { s.answers[18] = {com::E_FAIL, {}}; },
       [](LHScannerQTModule& p) { p.on_m_btnScnrCfgSleep_clicked(); }, {18}, {noConnection}},
  };
  // The script outlives each iteration, so the answers a case may have changed are erased or reset
  // before the next page is built.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script().answers.erase(8);
    Script().answers.erase(10);
    Script().answers.erase(18);
    Script().answers.erase(19);
    Script().answers[7] = {0, Settings(u"0", 20, 60)};
    Script().lockHr = 0;
    Script().unlockHr = 0;
    // The page is built before the case's script is applied, so construction reads use the
    // defaults and only the action meets the scripted answers.
    auto page = Page();
    c.script(Script());
    // Drops any boxes raised while the page was built.
    boxes_->shown.clear();
    int emitted = 0;
    // The connection ends when the page is destroyed at the end of the iteration, so counts never
    // carry over between cases.
    QObject::connect(page.get(), &LHScannerQTModule::moduleSettingsHaveChanged, [&](QObject*) { ++emitted; });
    c.act(*page);
    EXPECT_EQ(Script().Codes(), c.codes);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(emitted, c.emits);
    for (const ShownBox& box : boxes_->shown) EXPECT_EQ(box.title, QStringLiteral("Error Occurred"));
  }
}

TEST_F(DevicePageTest, WhatTheActionsSend) {
  auto page = Page();
  // The sent XML keeps the supported range's attributes and replaces only the value, here with 42.
  page->DeviceForm()->m_spnScnrCfgPwrSave->setValue(42);
  page->on_m_btnScnrCfgTimeoutSet_clicked();
  EXPECT_NE(Script().LastXml(8).find(u"<SleepTimeout><Range><Value Minimum=\"1\" Maximum=\"240\" Step=\"1\" "
                                     u"Default=\"15\">42</Value>"),
            std::u16string::npos);

  QSpinBox* off = page->DeviceForm()->m_spnScnrCfgPwrOff;
  // The shown minimum is the "Never" slot, and it is sent as 0.
  off->setValue(off->minimum());  // "Never"
  page->on_m_btnScnrCfgOffTimeoutSet_clicked();
  EXPECT_NE(Script().LastXml(8).find(u"Default=\"0\">0</Value></Range></OffTimeout>"), std::u16string::npos);

  // Cleared so that front() is the pad reset's buffer rather than one from the earlier sets.
  Script().bufIn.clear();
  page->on_m_btnScnrCfgPadCtReset_clicked();
  EXPECT_EQ(Script().LastXml(19), u"/KELScanner/PadScanCount");
  EXPECT_EQ(Script().bufIn.front(), std::optional<std::uint32_t>(0));  // VT_UI4 0
  // The lock carries the test process's id and a 5000 timeout.
  EXPECT_EQ(Script().lockPid, static_cast<com::LONG>(getpid()));
  EXPECT_EQ(Script().lockTimeout, 5000u);
  page->on_m_btnScnrCfgWake_clicked();
  EXPECT_EQ(Script().LastXml(18), u"//Item[@ID='Lamp1']");
  // Wake sends 1 to the lamp item.
  EXPECT_EQ(Script().bufIn.back(), std::optional<std::uint32_t>(1));
  // calls has not been cleared since Page(), so its first entry is the first code the sleep set
  // sent.
  EXPECT_EQ(Script().calls.front(), "control 7");
}

// An explicit null HAL gives a single no-connection box, and the value labels stay empty rather
// than showing placeholder text.
TEST_F(DevicePageTest, APageHandedNoHalSaysSoAndShowsNoPlaceholders) {
  auto page = Page(false);
  page->setModule_Instance(nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("No connection with device")});
  Ui::LHScannerQTModuleConfigPanel& ui = *page->DeviceForm();
  for (QLabel* value : {ui.m_lblScnrCfgFwVersionVal, ui.m_lblScnrCfgSerNumVal, ui.m_lblScnrCfgTwainVersionVal,
                        ui.m_lblScnrCfgAboutDofsVal, ui.m_lblScnrCfgPadCtVal, ui.m_lblScnrCfgScanHistoryDuplexVal}) {
    EXPECT_EQ(value->text(), QString()) << value->objectName().toStdString();
  }
}

// Six calls are made, yet exactly five no-connection boxes are expected.
TEST_F(DevicePageTest, EveryActionWithoutHalReportsNoConnection) {
  auto page = Page(false);
  EXPECT_FALSE(page->GetScannerInfo());
  page->on_m_btnScnrCfgTimeoutSet_clicked();
  page->on_m_btnScnrCfgOffTimeoutReset_clicked();
  page->on_m_btnScnrCfgRollerCtReset_clicked();
  page->on_m_btnScnrCfgWake_clicked();
  page->on_m_btnScnrCfgResetDevice_clicked();
  EXPECT_EQ(BoxTexts(), std::vector<QString>(5, QStringLiteral("No connection with device")));
}

TEST_F(DevicePageTest, HelpLinkAsksForTheScannerTopic) {
  auto page = Page();
  QString topic, docset;
  QObject::connect(page.get(), &LHScannerQTModule::invokeGlobalHelpTopic, [&](QString& t, QString& d) {
    topic = t;
    docset = d;
  });
  // An unknown link must leave topic empty, proving that no signal was emitted.
  page->slotOnLinkActivated(QStringLiteral("other"));
  EXPECT_TRUE(topic.isEmpty());
  page->slotOnLinkActivated(QStringLiteral("panel_doc_scnr_help"));
  EXPECT_EQ(topic, QStringLiteral("Scanner_Help_CSH.htm"));
  EXPECT_EQ(docset, QStringLiteral("docset_scanner_panel"));
}

}  // namespace
}  // namespace pw::configpanel::testing
