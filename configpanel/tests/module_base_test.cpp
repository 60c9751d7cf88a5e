// The module base: device key lookup, firmware-updater setting, images, spin-box prefixes and the settings timer.
#include <QSpinBox>

#include "panel_fixture.h"
#include "platform/com/object.h"
#include "platform/registry/key.h"
#include "scanner_module.h"
#include "support/log/log_holder.h"
#include "support/log/log_interface.h"

namespace pw::configpanel::testing {
namespace {

class ModuleBaseTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    EnsureApplication();
  }
};

// The lookup is exact: the same identifier in lower case finds no key. The title then falls back
// to " Properties" with an empty name before it, and the model folder name is empty.
TEST_F(ModuleBaseTest, DeviceKeyIsFoundByTheExactServiceIdentifier) {
  WriteDeviceKey();
  LHScannerQTModule page(nullptr, nullptr, nullptr, 1, nullptr);
  struct Case {
    QString guid;
    bool found;
  };
  for (const Case& c : {Case{QString::fromStdU16String(kServiceClsid), true},
                        Case{QString::fromStdU16String(kServiceClsid).toLower(), false}}) {
    QString guid = c.guid;
    page.setGuid(guid);
    EXPECT_EQ(!page.FindDeviceClassKey().empty(), c.found);
    EXPECT_EQ(page.Title(), c.found ? QStringLiteral("Pagewell 5150 #2 Properties") : QStringLiteral(" Properties"));
    EXPECT_EQ(page.ModelProgramFolder().filename().string(), c.found ? "PW5150" : "");
  }
}

// A function-local static, because the message handler is a plain function and cannot capture test
// state.
std::vector<QString>& Warnings() {
  static std::vector<QString> warnings;
  return warnings;
}

// Keeps only warnings, which is where unmatched-slot reports from connectSlotsByName appear.
void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) Warnings().push_back(message);
}

// Every form connects its slots by name, and none of the three kinds of module
// warns about the slots that only the other form or a plug-in host uses.
TEST_F(ModuleBaseTest, BuildingTheFormsWarnsOfNoUnmatchedSlot) {
  Warnings().clear();
  // The previous handler is saved and put back, so later tests log as before.
  const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
  {
    LHScannerQTModule devicePage(nullptr, nullptr, nullptr, 0, nullptr);
    LHScannerQTModule driverPage(nullptr, nullptr, nullptr, 1, nullptr);
    LHScannerQTModule plugin;
  }
  qInstallMessageHandler(previous);
  for (const QString& warning : Warnings()) {
    EXPECT_FALSE(warning.contains(QLatin1String("connectSlotsByName"))) << warning.toStdString();
  }
}

// A host finds the module by the class and interface names it knows.
TEST_F(ModuleBaseTest, TheModuleAnswersItsClassAndInterfaceNames) {
  LHScannerQTModule plugin;
  EXPECT_STREQ(plugin.metaObject()->className(), "LHScannerQTModule");
  EXPECT_STREQ(plugin.metaObject()->superClass()->className(), "CLHScannerQTModuleBase");
  for (const char* name : {"LHScannerQTModule", "CLHScannerQTModuleBase", "ILumModuleBase", "ILumModuleScanner",
                           "ILumModuleDocPanel", "ILumModuleCfgPanel", ILumModuleBase_iid, ILumModuleScanner_iid,
                           ILumModuleDocPanel_iid, ILumModuleCfgPanel_iid, "QWidget"}) {
    EXPECT_NE(plugin.qt_metacast(name), nullptr) << name;
  }
  EXPECT_TRUE(plugin.inherits("CLHScannerQTModuleBase"));
  // The meta-object names the class without its namespace, which is how a host finds it.
  EXPECT_FALSE(plugin.inherits("pw::configpanel::LHScannerQTModule"));
  // The plug-in's one direct child widget must be an LHPanel.
  const auto* panel = plugin.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(panel, nullptr);
  EXPECT_STREQ(panel->metaObject()->className(), "LHPanel");
}

// Keeps only the text of each log entry; the level, feature and source fields are dropped.
class LineLog final : public support::CLogInterface {
 public:
  std::vector<std::string> lines;

 protected:
  void EmitEntry(std::uint32_t, std::uint32_t, std::uint32_t, const char*, const char*, const char* text) override {
    lines.emplace_back(text);
  }
};

// Matches by prefix with rfind at position 0, so lines carrying pointer values can be found by
// their fixed start.
bool HasLine(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

// With tracing on, the panel's traced calls write their entry, parameter and exit lines.
TEST_F(ModuleBaseTest, TracedCallsWriteTheirLines) {
  WriteDeviceKey();
  auto log = std::make_shared<LineLog>();
  support::CLogInterfacePtr holder;
  holder.Set(log);
  LHScannerQTModule page(nullptr, nullptr, nullptr, 0, nullptr);
  page.SetLogObject2(&holder);
  // The panel's classes log under an empty feature name.
  *support::LookupFeatureFlag("") = support::kLogError | support::kLogWarning | support::kLogInfo;
  *support::LookupFeatureFlag(".Data") = support::kLogInfo;

  com::ComPtr<FakeHal> hal = com::MakeObject<FakeHal>();
  page.setModule_Instance(hal.Get());  // reads the supported settings through SendHALControl
  page.InitVars();
  page.slotOnLinkActivated(QStringLiteral("elsewhere"));
  page.setNotAsking(2);
  // The log is detached before checking, so nothing else is added to the lines.
  page.SetLogObject2(nullptr);

  for (const char* start :
       {"SendHALControl Entered.", "SendHALControl: lControlCode = [0x00000006], strXMLIn=NULL, pstrXMLOut=[0x",
        "SendHALControl: *pstrXMLOut=[0x", "SendHALControl Exited.", "LHScannerQTModule::InitVars Entered.",
        "LHScannerQTModule::InitVars Exited.", "slotOnLinkActivated: link = elsewhere",
        "There is no handler implemented for the link \"elsewhere\".", "kelfwupdater::setNotAsking: Value: 2",
        "kelfwupdater::setNotAsking Exited."}) {
    EXPECT_TRUE(HasLine(log->lines, start)) << start;
  }
}

// The registry key uses the device's name without its instance number. The fresh state asks, and
// setNotAsking(2) stores 2 as a DWORD named NotAsking.
TEST_F(ModuleBaseTest, FirmwareUpdaterSettingUsesTheNameWithoutItsNumber) {
  WriteDeviceKey();
  LHScannerQTModule page(nullptr, nullptr, nullptr, 1, nullptr);
  QString guid = QString::fromStdU16String(kServiceClsid);
  page.setGuid(guid);
  EXPECT_TRUE(page.IsFirmwareUpdaterAsking());
  page.setNotAsking(2);
  EXPECT_FALSE(page.IsFirmwareUpdaterAsking());
  registry::Key key;
  ASSERT_EQ(key.Open(registry::HKEY_CURRENT_USER, u"Software\\Lumora\\FWUpdater\\Pagewell 5150"), 0u);
  std::uint32_t value = 0;
  EXPECT_EQ(key.GetDword(u"NotAsking", value), 0u);
  EXPECT_EQ(value, 2u);
}

// Kinds 0 to 4 give pictures and 5 to 7 give null pixmaps; the caller deletes each returned
// pixmap, here through unique_ptr.
TEST_F(ModuleBaseTest, ImagesAndSpinBoxPrefixes) {
  LHScannerQTModule module;
  for (unsigned kind : {0u, 1u, 2u, 3u, 4u}) {
    const std::unique_ptr<QPixmap> picture(module.getImage(kind));
    EXPECT_FALSE(picture->isNull()) << kind;
  }
  for (unsigned kind : {5u, 6u, 7u}) {
    const std::unique_ptr<QPixmap> picture(module.getImage(kind));
    EXPECT_TRUE(picture->isNull()) << kind;
  }
  struct Case {
    int firstMax;
    int secondMax;
    const char* prefix;
  };
  // The prefix pads the second box by two spaces per missing digit. Max 4320 has four digits and
  // 60 has two, so the prefix is four spaces. 1000000 against 1 differs by six digits, giving
  // twelve spaces. A second box as wide as or wider than the first gets no prefix.
  for (const Case& c : {Case{4320, 60, "    "}, Case{60, 4320, ""}, Case{60, 99, ""}, Case{1000000, 1, "            "}}) {
    QSpinBox first, second;
    first.setMaximum(c.firstMax);
    second.setMaximum(c.secondMax);
    module.AlignSpinBoxPrefix(&first, &second);
    EXPECT_EQ(second.prefix(), QString::fromLatin1(c.prefix)) << c.firstMax;
  }
  // Null boxes must be accepted without effect.
  module.AlignSpinBoxPrefix(nullptr, nullptr);
}

// A change with an attribute name sets that attribute, and one without sets the text of every
// match, so both B values become 7. The timer empties the pending list, sends the document as code
// 8 and emits once.
TEST_F(ModuleBaseTest, SettingsTimerAppliesPendingChangesAndSendsTheDocument) {
  Script().answers[hal::KELHAL_CC_GET_SUPPORTED] = {
      0, u"<Settings><A><Value Default=\"1\">1</Value></A><B><Value>2</Value><Value>3</Value></B></Settings>"};
  LHScannerQTModule module;
  module.setModule_Instance(com::MakeObject<FakeHal>().Get());
  int emitted = 0;
  QObject::connect(&module, &LHScannerQTModule::moduleSettingsHaveChanged, [&](QObject*) { ++emitted; });

  module.PendingSettingChanges() = {{"//A/Value", "Default", "9"}, {"//B/Value", "", "7"}};
  module.OnSettingsChangedTimer();
  EXPECT_TRUE(module.PendingSettingChanges().isEmpty());
  EXPECT_EQ(Script().LastXml(8), u"<Settings><A><Value Default=\"9\">1</Value></A><B><Value>7</Value><Value>7</Value>"
                                 u"</B></Settings>");
  EXPECT_EQ(emitted, 1);

  // When code 8 answers 170, the timer still sends the document, but no change is signalled.
  Script().answers[8] = {170, {}};
  module.PendingSettingChanges() = {{"//A/Value", "Default", "5"}};
  module.OnSettingsChangedTimer();
  EXPECT_EQ(emitted, 1);  // a refused document is no change

  // A change whose path matches nothing leads to exactly one more control call, the read, and no
  // set.
  const std::size_t sent = Script().Codes().size();
  module.PendingSettingChanges() = {{"//Missing", "", "1"}};
  module.OnSettingsChangedTimer();
  EXPECT_EQ(Script().Codes().size(), sent + 1);  // read only: nothing was set, nothing sent
}

}  // namespace
}  // namespace pw::configpanel::testing
