// PropPageHost: creating, fitting, destroying and applying the property pages.
#include "prop_page_host.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>

#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/guid.h"
#include "platform/com/variant_holder.h"
#include "scanner_module.h"
#include "sheet_fit.h"
#include "system_facts.h"
#include "win_migrate.h"

namespace pw::configpanel {

namespace {

std::string ProcessProgramPath() {
  char buffer[4096];
  // readlink does not add a terminator, so its return value gives the length; a failure yields an
  // empty path.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

// A single host per process, built on first use; every page shares it, along with its HAL.
PropPageHost& PropPageHost::Instance() {
  static PropPageHost host;
  return host;
}

PropPageHost::PropPageHost()
    : driverTranslator_(std::make_unique<QTranslator>()),
      deviceTranslator_(std::make_unique<QTranslator>()),
      secondaryTranslator_(std::make_unique<QTranslator>()),
      programPath_(ProcessProgramPath) {}

// Releases the HAL before the translators and other members are destroyed.
PropPageHost::~PropPageHost() { hal_ = nullptr; }

bool PropPageHost::PageName(std::int32_t index, QString& name) {
  // Loads the translations first, so the names come back translated; index 2 has a name, though
  // CreatePage accepts only indices below pageCount_ (2).
  LoadTranslations();
  bool valid = true;
  switch (index) {
    case 0: name = QCoreApplication::translate("Global", "Device settings"); break;
    case 1: name = QCoreApplication::translate("Global", "Driver settings"); break;
    case 2: name = QCoreApplication::translate("Global", "Application settings"); break;
    default: valid = false; break;
  }
  // Asking for names leaves no Qt application behind.
  if (QCoreApplication::instance() != nullptr && applicationOwned_) {
    // Same release as in DestroyPage: the translations must be loaded again, and this host no
    // longer owns a Qt application.
    translationsLoaded_ = false;
    UnregisterDriverBundle();
    QMfcApp::unplugInstance();
    applicationOwned_ = false;
  }
  return valid;
}

// Returns 1 once the page is embedded and shown, or 0 when the index is out of range or the
// scanner refuses to open.
std::int32_t PropPageHost::CreatePage(std::int32_t index, void* pluginModule, QWidget* pageWindow, void* context,
                                      const char16_t* objectClassId, const char16_t* serviceClassId,
                                      PageChangedCallback changed) {
  if (index < 0 || index >= pageCount_) return 0;
  const std::u16string service = serviceClassId != nullptr ? serviceClassId : u"";
  // Only the first page creates and opens the HAL; later pages reuse it. A missing or unparsable
  // class id, or a failed creation, leaves the page without one.
  if (!hal_) {
    com::CLSID clsid{};
    if (objectClassId != nullptr && com::SUCCEEDED(com::CLSIDFromString(objectClassId, &clsid))) {
      com::ComPtr<hal::IKELHAL> created;
      if (com::SUCCEEDED(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_ALL, hal::IKELHAL::kIid,
                                               created.PutVoid()))) {
        // Service id S gives "<HAL_CLSID>\r\n\tS\r\n</HAL_CLSID>"; the DoNotCombine attribute is
        // added only when doNotCombine_ is set.
        const std::u16string start = doNotCombine_ ? u"<HAL_CLSID DoNotCombine=\"1\">\r\n\t" : u"<HAL_CLSID>\r\n\t";
        com::Bstr document(start + service + u"\r\n</HAL_CLSID>");
        com::Bstr answer;
        com::Variant in;
        com::Variant out;
        const com::HRESULT hr =
            created->Control(hal::KELHAL_CC_OPEN_SCANNER, document.Get(), answer.Put(), in.Get(), out.Get());
        if (hr != 0) return 0;  // busy, another status or a failure: the page is refused
        hal_ = std::move(created);
      }
    }
  }
  // Set only when this host plugs the instance itself, so a Qt application that already existed is
  // never unplugged here.
  if (!applicationOwned_) applicationOwned_ = QMfcApp::pluginInstance(pluginModule);
  LoadTranslations();

  auto* embedding = new QWinWidget(pageWindow);
  // The page lives inside a QWinWidget that belongs to the host's page window; both are deleted
  // together in DestroyPage.
  auto* page = new LHScannerQTModule(nullptr, embedding, context, index, changed);
  page->move(0, 0);
  embedding->resize(page->size());
  embedding->show();
  FitSheet(pageWindow, embedding);

  QString guid = QString::fromStdU16String(service);
  page->setGuid(guid);
  // The sheet's title is changed only when the sheet is a window other than the page window
  // itself.
  if (QWidget* sheet = SheetOf(pageWindow); sheet != nullptr && sheet != pageWindow) {
    sheet->setWindowTitle(page->Title());
  }
  // The page receives the shared HAL, which may be null when opening was skipped.
  page->setModule_Instance(hal_.Get());
  if (page->NeedsAppsSettingsUpdate()) page->UpdateAppsSettings();
  if (page->HasDriverForm()) page->InitDriverControls();

  pages_.push_back({page, embedding, index});
  // After sizing to the page, the embedding grows to the sheet's size plus 200 in each direction.
  if (QWidget* sheet = SheetOf(pageWindow)) embedding->resize(sheet->width() + 200, sheet->height() + 200);
  page->show();
  return 1;
}

bool PropPageHost::DestroyAllRule() const {
  // True only before OS major version 6, and only when the program path contains explorer.exe, in
  // any letter case.
  return OsMajorVersion() < 6 && QString::fromStdString(programPath_()).toLower().contains(QLatin1String("explorer.exe"));
}

void PropPageHost::DestroyPage(std::int32_t index) {
  if (pages_.empty()) return;
  bool anyGone = false;
  // Under this rule every open page goes at once, whatever index is passed.
  if (DestroyAllRule()) {
    for (OpenPage& open : pages_) {
      delete open.page;
      delete open.embedding;
    }
    pages_.clear();
    anyGone = true;
  } else {
    // Otherwise only the first page with a matching index goes; an unknown index changes nothing
    // and returns early.
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
      if (it->index != index) continue;
      const OpenPage open = *it;
      pages_.erase(it);
      delete open.page;
      delete open.embedding;
      anyGone = true;
      break;
    }
  }
  if (!anyGone) return;
  // The Qt application and translations are released only when the last page is gone.
  if (QCoreApplication::instance() != nullptr && applicationOwned_ && pages_.empty()) {
    translationsLoaded_ = false;
    UnregisterDriverBundle();
    QMfcApp::unplugInstance();
    applicationOwned_ = false;
  }
  // Unlocks and then closes the scanner, ignoring both results; dropping hal_ makes the next
  // CreatePage open it again.
  if (hal_ && pages_.empty()) {
    com::LONG status = 0;
    hal_->UnlockScanner(&status);
    com::Bstr answer;
    com::Variant in;
    com::Variant out;
    hal_->Control(hal::KELHAL_CC_CLOSE_SCANNER, nullptr, answer.Put(), in.Get(), out.Get());
    hal_ = nullptr;
  }
}

std::int32_t PropPageHost::Apply(std::int32_t index) {
  for (const OpenPage& open : pages_) {
    // Only pages with changes are applied, and never the device page (index 0); the result is
    // always 1.
    if (open.index == index && open.page->Changed() && index != 0) open.page->ApplyDriverSettings();
  }
  return 1;
}

void PropPageHost::OnPageObjectDestroyed() {
  translationsLoaded_ = false;
  UnregisterDriverBundle();
}


}  // namespace pw::configpanel
