// PropPageHost: page sequences against the fake HAL, refusals, the destroy-all rule, names, Apply and the sheet fit.
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "panel_fixture.h"
#include "platform/com/bstr.h"
#include "platform/profile/private_profile.h"
#include "prop_page_host.h"
#include "scanner_module.h"
#include "sheet_fit.h"
#include "system_facts.h"
#include "testing/child_process.h"
#include "ui_DriversConfig.h"

namespace pw::configpanel::testing {
namespace {

// A property sheet as the host builds it: a tab control with one page window per page and four buttons.
struct Sheet {
  // The window leaves 12 pixels beside the tab and 50 below it for the buttons, which sit 14
  // pixels under the tab, 70 apart. Each button carries its control id as a property.
  explicit Sheet(QSize tabSize = {300, 200}) {
    window.resize(tabSize.width() + 12, tabSize.height() + 50);
    tab = new QTabWidget(&window);
    tab->setGeometry(6, 6, tabSize.width(), tabSize.height());
    for (int i = 0; i < 2; ++i) {
      pages[i] = new QWidget;
      tab->addTab(pages[i], QString::number(i));
    }
    int x = 10;
    for (int id : {kIdOk, kIdCancel, kIdApply, kIdHelp}) {
      auto* b = new QPushButton(&window);
      b->setProperty(kControlIdProperty, id);
      b->move(x, tabSize.height() + 14);
      buttons.push_back(b);
      x += 70;
    }
    window.show();
  }
  QWidget window;
  QTabWidget* tab;
  QWidget* pages[2];
  std::vector<QPushButton*> buttons;
};

// Counts the change callback given to each created page.
int g_changedCalls = 0;
void OnChanged(void*, std::int32_t) { ++g_changedCalls; }

class PageHostTest : public PanelTest {
 protected:
  // Returns 1 when the host keeps the page and 0 when it refuses it; the object class defaults to
  // the registered fake.
  std::int32_t Create(std::int32_t index, QWidget* pageWindow, const char16_t* objectClsid = kFakeHalClsid) {
    return PropPageHost::Instance().CreatePage(index, nullptr, pageWindow, nullptr, objectClsid, kServiceClsid,
                                               OnChanged);
  }
  long Count(const std::string& call) const {
    return std::count(Script().calls.begin(), Script().calls.end(), call);
  }
};

// Both pages share one created HAL and one code-14 call, carrying the service identifier between
// CRLF and tab. Destroying the first page keeps the HAL. Destroying the last one unlocks, sends
// code 15 and releases, in that order.
TEST_F(PageHostTest, TwoPagesShareOneHalThatTheLastPageUnlocksClosesAndReleases) {
  EnsureApplication();
  WriteDeviceKey();
  Sheet sheet;
  PropPageHost& host = PropPageHost::Instance();
  ASSERT_EQ(Create(0, sheet.pages[0]), 1);
  ASSERT_EQ(Create(1, sheet.pages[1]), 1);
  EXPECT_EQ(Count("create"), 1);
  EXPECT_EQ(Count("control 14"), 1);
  EXPECT_EQ(Script().LastXml(14), std::u16string(u"<HAL_CLSID>\r\n\t") + kServiceClsid + u"\r\n</HAL_CLSID>");
  EXPECT_EQ(sheet.window.windowTitle(), QStringLiteral("Pagewell 5150 #2 Properties"));

  host.DestroyPage(0);
  EXPECT_EQ(host.OpenPages(), 1u);
  EXPECT_TRUE(host.HoldsHal());
  EXPECT_EQ(Count("control 15"), 0);

  host.DestroyPage(1);
  EXPECT_EQ(host.OpenPages(), 0u);
  EXPECT_FALSE(host.HoldsHal());
  const std::vector<std::string> tail(Script().calls.end() - 3, Script().calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"unlock", "control 15", "release"}));
  EXPECT_EQ(Script().live, 0);
}

// Each non-zero OpenScanner answer, whether busy, another number or a failure, refuses the page
// and leaves no page, no HAL and no live instance.
TEST_F(PageHostTest, OpenScannerAnsweredOtherThanZeroRefusesThePage) {
  EnsureApplication();
  WriteDeviceKey();
  for (const com::HRESULT answer : {com::HRESULT{170}, com::HRESULT{12}, com::E_FAIL}) {
    SCOPED_TRACE(answer);
    // The script is reset per case, so the live count and calls start from zero.
    Script() = HalScript{};
    Script().answers[hal::KELHAL_CC_OPEN_SCANNER] = {answer, {}};
    Sheet sheet;
    EXPECT_EQ(Create(0, sheet.pages[0]), 0);
    EXPECT_EQ(PropPageHost::Instance().OpenPages(), 0u);
    EXPECT_FALSE(PropPageHost::Instance().HoldsHal());
    EXPECT_EQ(Script().live, 0);
  }
}

// An unparsable or unregistered class still gives a page, but no HAL; an action needing the device
// then shows the no-connection message.
TEST_F(PageHostTest, PageWithoutHalReportsNoConnection) {
  EnsureApplication();
  WriteDeviceKey();
  Sheet sheet;
  for (const char16_t* clsid : {u"not a class id", u"{00000000-1111-2222-3333-444444444444}"}) {
    ASSERT_EQ(Create(0, sheet.pages[0], clsid), 1);
    EXPECT_FALSE(PropPageHost::Instance().HoldsHal());
    LHScannerQTModule* page = PropPageHost::Instance().Page(0);
    page->on_m_btnScnrCfgPadCtReset_clicked();
    EXPECT_EQ(BoxTexts().back(), QStringLiteral("No connection with device"));
    PropPageHost::Instance().DestroyPage(0);
  }
  // Index 2 with no page window is refused.
  EXPECT_EQ(PropPageHost::Instance().CreatePage(2, nullptr, nullptr, nullptr, kFakeHalClsid, kServiceClsid, nullptr), 0);
}

// Only OS major version 5 running Explorer.EXE makes destroying one page take both. A newer OS, or
// another program on version 5, leaves one page and its HAL.
TEST_F(PageHostTest, DestroyAllRuleTakesBothPagesOnlyInAnOldExplorer) {
  EnsureApplication();
  WriteDeviceKey();
  struct Case {
    std::uint32_t major;
    const char* program;
    std::size_t left;
  };
  for (const Case& c : {Case{5, "C:\\WINDOWS\\Explorer.EXE", 0}, Case{6, "C:\\WINDOWS\\Explorer.EXE", 1},
                        Case{5, "/usr/bin/pw5150-properties", 1}}) {
    SCOPED_TRACE(c.program);
    SetOsMajorVersion(c.major);
    // The host asks this callback for the running program's path.
    PropPageHost::Instance().SetProgramPath([&] { return std::string(c.program); });
    Sheet sheet;
    ASSERT_EQ(Create(0, sheet.pages[0]), 1);
    ASSERT_EQ(Create(1, sheet.pages[1]), 1);
    PropPageHost::Instance().DestroyPage(1);
    EXPECT_EQ(PropPageHost::Instance().OpenPages(), c.left);
    EXPECT_EQ(PropPageHost::Instance().HoldsHal(), c.left != 0);
    PropPageHost::Instance().DestroyPage(0);
    EXPECT_EQ(Script().live, 0);
  }
}

// An out-of-range index returns false and leaves the name empty. Index 2 has a name though
// PageCount is 2, and asking creates no application that stays behind.
TEST_F(PageHostTest, PageNamesLeaveNoApplicationBehind) {
  QString name;
  EXPECT_FALSE(PropPageHost::Instance().PageName(3, name));
  EXPECT_TRUE(name.isEmpty());
  EXPECT_TRUE(PropPageHost::Instance().PageName(2, name));
  EXPECT_EQ(name, QStringLiteral("Application settings"));
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  EXPECT_EQ(PropPageHost::Instance().PageCount(), 2);
}

// Apply on the device page writes nothing, so the INI file still does not exist; Apply on the
// edited driver page writes the checked box as 1.
TEST_F(PageHostTest, ApplySavesOnlyAChangedDriverPage) {
  EnsureApplication();
  WriteDeviceKey();
  // The folder is made so the driver page's write can succeed.
  std::filesystem::create_directories(IniFile().parent_path());
  Sheet sheet;
  ASSERT_EQ(Create(0, sheet.pages[0]), 1);
  ASSERT_EQ(Create(1, sheet.pages[1]), 1);
  EXPECT_GT(g_changedCalls, 0);  // loading the page already reports a change
  PropPageHost& host = PropPageHost::Instance();
  host.Page(1)->DriverForm()->m_chkDriversTWAINAutoClose->setChecked(true);
  EXPECT_EQ(host.Apply(0), 1);
  EXPECT_FALSE(std::filesystem::exists(IniFile()));
  EXPECT_EQ(host.Apply(1), 1);
  EXPECT_EQ(platform::profile::ReadString(IniFile(), "TWAIN", "TWAIN_AutoClose"), "1");
  host.DestroyPage(0);  // the sheet closes its pages before its windows go
  host.DestroyPage(1);
}

// A 100×80 tab grows so that its width is 400 + 12 + kDialogFrameX minus the page inset, and its
// height is 300 + kDialogFrameY minus the inset. A 1200×900 tab is left as it is. The window and
// every button move by the same growth, and the embedded page always sits at (6,6).
TEST_F(PageHostTest, SheetGrowsAndMovesItsButtonsOnlyWhenThePageDoesNotFit) {
  EnsureApplication();
  for (const QSize tabSize : {QSize(100, 80), QSize(1200, 900)}) {
    Sheet sheet(tabSize);
    QWidget embedding(sheet.pages[0]);
    embedding.resize(400, 300);
    std::vector<QPoint> before;
    for (QPushButton* b : sheet.buttons) before.push_back(b->pos());
    const QSize sheetBefore = sheet.window.size();
    // The page window's offset inside the tab control enters the needed size.
    const QPoint inset = sheet.pages[0]->mapTo(&sheet.window, QPoint(0, 0)) - sheet.tab->pos();
    FitSheet(sheet.pages[0], &embedding);
    EXPECT_EQ(embedding.pos(), QPoint(6, 6));
    const int dx = sheet.tab->width() - tabSize.width();
    const int dy = sheet.tab->height() - tabSize.height();
    EXPECT_EQ(sheet.window.size(), sheetBefore + QSize(dx, dy));
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(sheet.buttons[i]->pos(), before[i] + QPoint(dx, dy));
    if (tabSize.width() > 1000) {
      EXPECT_EQ(dx, 0);
      EXPECT_EQ(dy, 0);
    } else {
      EXPECT_EQ(sheet.tab->width(), 412 + kDialogFrameX - inset.x());
      EXPECT_EQ(sheet.tab->height(), 300 + kDialogFrameY - inset.y());
    }
  }
}

// Hong Kong, Taiwan and Macau give tw, while Singapore and mainland China give cn. The enabled
// letters can force English, as for German and Japanese with only E. Taiwan with only C still
// gives tw.
TEST(LanguageCode, SystemLocaleAndEnabledLettersChooseTheCatalogue) {
  struct Case {
    const char* locale;
    const char* letters;
    const char* code;
  };
  for (const Case& c : {Case{"zh_HK", "BREFIGSKCWT", "tw"}, Case{"zh_TW", "BREFIGSKCWT", "tw"},
                        Case{"zh_MO", "BREFIGSKCWT", "tw"}, Case{"zh_SG", "BREFIGSKCWT", "cn"},
                        Case{"zh_CN", "BREFIGSKCWT", "cn"}, Case{"pt_BR", "BREFIGSKCWT", "pt"},
                        Case{"ja_JP", "BREFIGSKCWT", "ja"}, Case{"de_DE", "E", "en"}, Case{"de_DE", "GE", "de"},
                        Case{"zh_TW", "C", "tw"}, Case{"ja_JP", "E", "en"}}) {
    EXPECT_EQ(PropPageHost::LanguageCode(QString::fromLatin1(c.locale), QString::fromLatin1(c.letters)),
              QString::fromLatin1(c.code))
        << c.locale << " " << c.letters;
  }
}

TEST_F(PageHostTest, GermanLocaleLoadsTheGermanCatalogues) {
  // Qt reads the system locale once a process, and the host keeps the catalogues
  // it installed: the German ones need a process that starts in German, and
  // must not meet the cases after this one.
  const char* locale = std::getenv("LC_ALL");
  // Outside a German process, the test runs itself again in a child with LC_ALL set to German,
  // which the child inherits, and passes only if the child exits 0 within 120 seconds.
  if (locale == nullptr || std::string_view(locale) != "de_DE.UTF-8") {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    auto german = pw::testing::ChildProcess::Spawn(
        pw::testing::BuildOutput("configpanel/tests/configpanel_tests"),
        {"--gtest_filter=PageHostTest.GermanLocaleLoadsTheGermanCatalogues"});
    EXPECT_EQ(german.Wait(std::chrono::seconds(120)), 0);
    return;
  }
  EnsureApplication();
  QString name;
  // Page names are already German before LoadTranslations, which then installs the catalogues used
  // by the module and its base class.
  ASSERT_TRUE(PropPageHost::Instance().PageName(0, name));
  EXPECT_EQ(name, QString::fromUtf8("Geräteeinstellungen"));
  PropPageHost::Instance().LoadTranslations();
  EXPECT_EQ(QCoreApplication::translate("LHScannerQTModule", "Never"), QStringLiteral("Nie"));
  EXPECT_EQ(QCoreApplication::translate("CLHScannerQTModuleBase", "The driver settings could not be saved."),
            QStringLiteral("Die Treibereinstellungen konnten nicht gespeichert werden."));
}

}  // namespace
}  // namespace pw::configpanel::testing
