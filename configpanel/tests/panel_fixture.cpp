// The panel tests' fixture.
#include "panel_fixture.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "prop_page_host.h"
#include "scanner_module.h"
#include "system_facts.h"

namespace pw::configpanel::testing {

namespace {
// Before anything of Qt runs: no display here.
const bool kOffscreen = [] {
  // The overwrite flag 1 replaces any platform already set in the environment. The lambda runs
  // during this file's static initialization, so the offscreen platform is chosen before
  // EnsureApplication or a test builds a QApplication.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();
}  // namespace

namespace {
// A function-local static owns the application this file creates, so TearDown can reset it and
// EnsureApplication can build a new one.
std::unique_ptr<QApplication>& TestApplication() {
  static std::unique_ptr<QApplication> app;
  return app;
}
}  // namespace

void EnsureApplication() {
  static int argc = 1;
  static char arg0[] = "panel_tests";
  static char* argv[] = {arg0, nullptr};
  // argc and argv are static because Qt keeps them for the application's whole lifetime. An
  // application that already exists is left in place, so only one is ever present.
  if (QCoreApplication::instance() == nullptr) TestApplication() = std::make_unique<QApplication>(argc, argv);
}

void PanelTest::SetUp() {
  // XDG_DATA_HOME is pointed at root_/xdg, the same prefix PresetsFolder builds, so per-user data
  // stays inside the test tree.
  root_ = std::getenv("PW5150_ROOT");
  setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
  Script() = HalScript{};
  auto boxes = std::make_unique<RecordedBoxes>();
  // The raw pointer is taken before ownership moves to SetMessageBoxes, so BoxTexts can read what
  // the boxes recorded.
  boxes_ = boxes.get();
  SetMessageBoxes(std::move(boxes));
  // By default each test runs as elevated and a group member, on OS major version 6. A test
  // overrides these itself.
  SetAdmin(true, true);
  SetOsMajorVersion(6);
}

void PanelTest::TearDown() {
  // Destroys whatever page sits at slot 0, by its own PageIndex, until no pages remain. This
  // happens before the application is reset.
  PropPageHost& host = PropPageHost::Instance();
  while (host.OpenPages() > 0) host.DestroyPage(host.Page(0)->PageIndex());
  TestApplication().reset();
  SetMessageBoxes(nullptr);
  SetAdminPolicy({});
}

void PanelTest::WriteDeviceKey(const std::u16string& model, const std::u16string& combineWith) {
  const std::string path = std::string(stillimage::kClassKeyPath) + "\\0000";
  registry::Key key;
  // An ASSERT failure here returns only from this helper, leaving the remaining values unwritten.
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, path), 0u);
  key.SetString(u"HAL_CLSID", kServiceClsid);
  key.SetString(u"FriendlyName", u"Pagewell 5150 #2");
  key.SetString(u"HAL_MODEL", model);
  // With the default empty argument, the CombineWith value is left absent, not written as an empty
  // string.
  if (!combineWith.empty()) key.SetString(u"CombineWith", combineWith);
}

std::filesystem::path PanelTest::IniFile() const {
  return root_ / "programfiles" / "Lumora" / "PW5150" / "HWProps.ini";
}

std::filesystem::path PanelTest::PresetsFolder() const { return root_ / "xdg" / "Lumora" / "TWAIN" / "PW5150"; }

void PanelTest::SetAdmin(bool elevated, bool groupMember) {
  SetAdminPolicy({[elevated] { return elevated; }, [groupMember] { return groupMember; }});
}

std::vector<QString> PanelTest::BoxTexts() const {
  std::vector<QString> texts;
  for (const ShownBox& box : boxes_->shown) texts.push_back(box.text);
  return texts;
}

}  // namespace pw::configpanel::testing
