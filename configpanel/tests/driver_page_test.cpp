// The driver-settings page: HWProps.ini and the admin policy to check states, presets, the WIA 1.0 question and Apply.
#include <QComboBox>

#include <cstdlib>
#include <fstream>

#include "panel_fixture.h"
#include "platform/com/object.h"
#include "platform/profile/private_profile.h"
#include "scanner_module.h"
#include "support/util/search_path.h"
#include "system_facts.h"
#include "ui_DriversConfig.h"

namespace pw::configpanel::testing {
namespace {

// A preset document with the full source, image and stream nesting; the presets test expects files
// holding it to be listed, while a file holding only a bare Scanner element is not.
constexpr const char* kPreset =
    "<Scanner><DocumentSources><List><Item Name=\"DocumentSource\"><ImageSources><List><Item Name=\"ImageSource\">"
    "<Streams><List><Item Name=\"Stream\"/></List></Streams></Item></List></ImageSources></Item></List>"
    "</DocumentSources></Scanner>";

// Counts calls of the change callback that Page() hands to every page. SetUp and each rights case
// reset it, so EXPECT_GT only checks that building the page reported a change.
int g_changed = 0;
void OnChanged(void*, std::int32_t) { ++g_changed; }

class DriverPageTest : public PanelTest {
 protected:
  // The base fixture comes first, then the application and the device key the page looks up by the
  // service identifier; g_changed is cleared only after these, so a test starts from zero.
  void SetUp() override {
    PanelTest::SetUp();
    EnsureApplication();
    WriteDeviceKey();
    g_changed = 0;
    // Lists a Media sensor so that, as the auto-transfer test shows, the auto-transfer box is
    // shown and enabled for every other test here.
    Script().answers[hal::KELHAL_CC_GET_SUPPORTED] = {0, u"<Settings><Item Name=\"Sensor\" Type=\"Media\"/></Settings>"};
  }
  // Parent folders are made first because an ofstream does not create them; the whole file is
  // replaced by the given text.
  void WriteIni(const std::string& text) {
    std::filesystem::create_directories(IniFile().parent_path());
    std::ofstream(IniFile()) << text;
  }
  // Reads the file byte for byte, so the unchanged-Apply check compares exact text and key order;
  // a missing file yields an empty string, since the unopened stream gives no characters.
  std::string Ini() const {
    std::ifstream in(IniFile());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Each page gets OnChanged as its change callback and the service identifier as its GUID before
  // InitDriverControls, so the controls are filled from the device key written in SetUp. With
  // withHal false no HAL is set, and the auto-transfer test expects that box to be disabled.
  std::unique_ptr<LHScannerQTModule> Page(bool withHal = true) {
    auto page = std::make_unique<LHScannerQTModule>(nullptr, nullptr, nullptr, 1, OnChanged);
    QString guid = QString::fromStdU16String(kServiceClsid);
    page->setGuid(guid);
    if (withHal) page->setModule_Instance(com::MakeObject<FakeHal>().Get());
    page->InitDriverControls();
    return page;
  }
  // The order is fixed: the rights test checks boxes by index, and 0, 3 and 11 are the WIA 1.0,
  // TWAIN auto-close and lock boxes.
  static std::vector<QCheckBox*> Boxes(Ui::DriversConfig& ui) {
    return {ui.m_chkDriversWIA1, ui.m_chkDriversDefaultWIAUI, ui.m_chkDriversTWAINAutoXfer,
            ui.m_chkDriversTWAINAutoClose, ui.m_chkDriversTWAINForceUILess, ui.m_chkDriversTWAINProfileOverrides,
            ui.m_chkDriversTWAINEndUserCompression, ui.m_chkDriversTWAINRememberCompression,
            ui.m_chkDriversTWAINFailOpenNotPresent, ui.m_chkDriversTWAINTopmost, ui.m_chkDriversTWAINUnsupportedErr,
            ui.m_chkDriversLock};
  }
};

// The file holds a 1, a 7 and an x. The expected checks show that any nonzero number checks a box,
// while the non-number x leaves the topmost box unchecked.
TEST_F(DriverPageTest, FileContentsAndRightsGiveCheckStatesAndToolTips) {
  WriteIni("[TWAIN]\nEMULATE_WIA_1_0=1\nTWAIN_AutoClose=7\nTWAIN_Topmost=x\nDriversSettingsLock=1\n");
  struct Case {
    bool elevated;
    bool member;
    const char* tip;
  };
  // Elevated gives enabled boxes; a group member who is not elevated, and a non-member, each get
  // disabled boxes with their own tooltip.
  for (const Case& c :
       {Case{true, true, ""},
        Case{false, true,
             "This option can only be changed when the scanner properties windows are opened from the Windows Control "
             "Panel."},
        Case{false, false, "You need administrative privileges to change this setting."}}) {
    SCOPED_TRACE(c.tip);
    SetAdmin(c.elevated, c.member);
    g_changed = 0;
    auto page = Page();
    Ui::DriversConfig& ui = *page->DriverForm();
    const std::vector<QCheckBox*> boxes = Boxes(ui);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // Only the WIA 1.0, auto-close and lock entries from the file are checked, and this holds
      // whatever the rights are.
      EXPECT_EQ(boxes[i]->isChecked(), i == 0 || i == 3 || i == 11) << i;
      EXPECT_EQ(boxes[i]->isEnabled(), c.elevated) << i;
      if (!c.elevated) {
        EXPECT_EQ(boxes[i]->toolTip(), QString::fromLatin1(c.tip));
      }
    }
    EXPECT_EQ(ui.m_cbxDriversProfile->isEnabled(), c.elevated);
    if (c.elevated) {
      EXPECT_EQ(ui.m_chkDriversDefaultWIAUI->toolTip(),
                QStringLiteral("Use the Microsoft WIA interface instead of the scanner's custom interface."));
    }
    // The fail-open box stays hidden in every rights case.
    EXPECT_TRUE(ui.m_chkDriversTWAINFailOpenNotPresent->isHidden());
    EXPECT_TRUE(boxes_->shown.empty());  // a stored WIA 1.0 value asks nothing
    EXPECT_GT(g_changed, 0);
    // The file names no DriversProfile, so the combo falls back to the last-used entry.
    EXPECT_EQ(ui.m_cbxDriversProfile->currentText(), QStringLiteral("Last used settings"));
  }
}

// The first Apply comes before any edit and must leave the file byte-identical. The second writes
// each edited key: an unchecked box as 0, a checked one as 1, and the first combo entry as an
// underscore. A key whose box was not touched, such as DEFAULT_WIA_UI, stays absent.
TEST_F(DriverPageTest, ApplyWritesOnlyWhatTheUserChanged) {
  WriteIni("[TWAIN]\nTWAIN_AutoClose=1\nDriversProfile=Office\n");
  auto page = Page();
  Ui::DriversConfig& ui = *page->DriverForm();
  EXPECT_EQ(page->ApplyChanges(), 1);  // nothing changed: the file stays as it was
  EXPECT_EQ(Ini(), "[TWAIN]\nTWAIN_AutoClose=1\nDriversProfile=Office\n");

  ui.m_chkDriversTWAINAutoClose->setChecked(false);
  ui.m_chkDriversTWAINTopmost->setChecked(true);
  // Index 0 is the default-settings entry, which, by the check below, is stored as an underscore.
  ui.m_cbxDriversProfile->setCurrentIndex(0);
  EXPECT_EQ(page->ApplyChanges(), 1);
  EXPECT_EQ(platform::profile::ReadString(IniFile(), "TWAIN", "TWAIN_AutoClose"), "0");
  EXPECT_EQ(platform::profile::ReadString(IniFile(), "TWAIN", "TWAIN_Topmost"), "1");
  EXPECT_EQ(platform::profile::ReadString(IniFile(), "TWAIN", "DriversProfile"), "_");
  EXPECT_EQ(platform::profile::ReadString(IniFile(), "TWAIN", "DEFAULT_WIA_UI"), std::nullopt);
  EXPECT_TRUE(boxes_->shown.empty());
}

// Each model is expected to fail the same way: one message box and no file. This covers an
// ordinary model whose folder is missing, as well as path-like, empty and multi-line names.
TEST_F(DriverPageTest, AFailedWriteIsReported) {
  for (const std::u16string model : {u"PW5150", u"..", u"a/b", u"", u"x\ny"}) {
    SCOPED_TRACE(QString::fromStdU16String(model).toStdString());
    WriteDeviceKey(model);
    // PW5150's program folder is missing, so its file cannot be written.
    auto page = Page();
    // Clears messages from building the page, so BoxTexts holds only what Apply shows.
    boxes_->shown.clear();
    // Checking the lock box is an edit, so Apply tries to write.
    page->DriverForm()->m_chkDriversLock->setChecked(true);
    // Apply still returns 1 on a failed write; the failure shows only as the message box.
    EXPECT_EQ(page->ApplyChanges(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("The driver settings could not be saved.")});
    EXPECT_FALSE(std::filesystem::exists(IniFile()));
  }
}

// The stored value is 1. Unchecking asks one question, and a No answer puts the check back. A Yes
// answer keeps it unchecked, after which every Apply shows the power-cycle message and the file
// holds 0.
TEST_F(DriverPageTest, Wia1QuestionAndPowerCycleMessage) {
  WriteIni("[TWAIN]\nEMULATE_WIA_1_0=1\n");
  auto page = Page();
  QCheckBox* wia1 = page->DriverForm()->m_chkDriversWIA1;
  boxes_->answerYes = false;
  wia1->setChecked(false);
  EXPECT_TRUE(wia1->isChecked());
  ASSERT_EQ(boxes_->shown.size(), 1u);
  EXPECT_EQ(boxes_->shown[0].text, QStringLiteral("This will change WIA driver behaviour. Do you want to continue?"));

  boxes_->answerYes = true;
  wia1->setChecked(false);
  EXPECT_FALSE(wia1->isChecked());
  boxes_->shown.clear();
  // Both Applies show the message, so it is not limited to the first save after the change.
  page->ApplyChanges();
  page->ApplyChanges();
  EXPECT_EQ(BoxTexts(), std::vector<QString>(2, QStringLiteral("Power cycle the scanner and click OK.")));
  EXPECT_EQ(platform::profile::ReadString(IniFile(), "TWAIN", "EMULATE_WIA_1_0"), "0");
}

// With OS major version 5, the WIA 1.0 box is hidden and Apply writes 0 over the stored 1, with no
// question and no power-cycle message.
TEST_F(DriverPageTest, BeforeVistaWia1IsHiddenAndWrittenAsZero) {
  SetOsMajorVersion(5);
  WriteIni("[TWAIN]\nEMULATE_WIA_1_0=1\n");
  auto page = Page();
  EXPECT_TRUE(page->DriverForm()->m_chkDriversWIA1->isHidden());
  // The lock box is changed only so that Apply has something to write.
  page->DriverForm()->m_chkDriversLock->setChecked(true);
  page->ApplyChanges();
  EXPECT_EQ(platform::profile::ReadString(IniFile(), "TWAIN", "EMULATE_WIA_1_0"), "0");
  EXPECT_TRUE(boxes_->shown.empty());
}

// Cases, in order: a Media sensor gives shown and enabled; no sensor and no combine-with value
// gives hidden; no sensor but combine-with 0001 gives shown and enabled; no HAL gives shown but
// disabled.
TEST_F(DriverPageTest, AutoTransferFollowsMediaSensorCombineWithAndHal) {
  struct Case {
    std::u16string supported;
    std::u16string combineWith;
    bool withHal;
    bool hidden;
    bool enabled;
  };
  for (const Case& c : {Case{u"<Settings><Item Name=\"Sensor\" Type=\"Media\"/></Settings>", u"", true, false, true},
                        Case{u"<Settings/>", u"", true, true, false}, Case{u"<Settings/>", u"0001", true, false, true},
                        Case{u"", u"", false, false, false}}) {
    // The second argument is the combine-with value stored in the device key.
    WriteDeviceKey(u"PW5150", c.combineWith);
    Script().answers[hal::KELHAL_CC_GET_SUPPORTED] = {0, c.supported};
    auto page = Page(c.withHal);
    QCheckBox* box = page->DriverForm()->m_chkDriversTWAINAutoXfer;
    EXPECT_EQ(box->isHidden(), c.hidden);
    EXPECT_EQ(box->isEnabled(), c.enabled);
  }
}

// Of the folder's files, only Office is expected. LastUsed.xml is not listed again, and the text
// file, the bare Scanner file, the name with a line break and the link to a file outside the
// folder are all left out. The current entry comes from DriversProfile.
TEST_F(DriverPageTest, PresetsFolderOffersOnlyPresets) {
  WriteIni("[TWAIN]\nDriversProfile=Office\n");
  const std::filesystem::path folder = PresetsFolder();
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Office.xml") << kPreset;
  std::ofstream(folder / "LastUsed.xml") << kPreset;
  std::ofstream(folder / "notes.txt") << "not xml";
  std::ofstream(folder / "Other.xml") << "<Scanner/>";
  std::ofstream(folder / "bad\nname.xml") << kPreset;
  // Written under the fixture root, outside the presets folder, so the link below points out of
  // it.
  std::ofstream(root_ / "outside.xml") << kPreset;
  std::filesystem::create_symlink(root_ / "outside.xml", folder / "Linked.xml");
  auto page = Page();
  QComboBox* combo = page->DriverForm()->m_cbxDriversProfile;
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  EXPECT_EQ(items, (QStringList{"Default settings", "Last used settings", "Office"}));
  EXPECT_EQ(combo->currentText(), QStringLiteral("Office"));
}

// Building the page creates the presets folder. A DriversProfile naming no existing preset leaves
// the last-used entry selected.
TEST_F(DriverPageTest, MissingPresetsFolderIsMadeAndAStaleProfileKeepsLastUsed) {
  WriteIni("[TWAIN]\nDriversProfile=Gone\n");
  auto page = Page();
  EXPECT_TRUE(std::filesystem::is_directory(PresetsFolder()));
  EXPECT_EQ(page->DriverForm()->m_cbxDriversProfile->currentText(), QStringLiteral("Last used settings"));
}

}  // namespace
}  // namespace pw::configpanel::testing

namespace pw::configpanel::testing {
namespace {

// The page edits the INI file the drivers read: both find it in the stack's one
// Program Files folder, under the root in tests and in /var/lib on a system.
TEST(ProgramFiles, ThePanelsFolderIsTheDriversFolder) {
  // The panel and the support library must agree on the folder while the test root is set.
  EXPECT_EQ(ProgramFilesFolder(), support::ProgramFilesFolder());
  const std::string root = std::getenv("PW5150_ROOT");
  ::unsetenv("PW5150_ROOT");
  // With the root variable unset, the system folder is the result; the variable is put back at
  // once so later tests keep the test root.
  const std::filesystem::path system = ProgramFilesFolder();
  ::setenv("PW5150_ROOT", root.c_str(), 1);
  EXPECT_EQ(system, std::filesystem::path("/var/lib/pw5150/programfiles"));
}

}  // namespace
}  // namespace pw::configpanel::testing
