// PropPageHost: the process's one host of property pages, their shared HAL, the Qt application and the translators.
#pragma once

#include <QString>
#include <QTranslator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "configpanel/property_pages.h"
#include "hal/control_codes.h"
#include "hal/kelhal.h"
#include "platform/com/com_ptr.h"

class QWidget;
class LHScannerQTModule;

namespace pw::configpanel {

using ::LHScannerQTModule;
class QWinWidget;

class PropPageHost {
 public:
  static PropPageHost& Instance();
  ~PropPageHost();

  std::int32_t PageCount() const { return pageCount_; }
  // The translated page name for 0, 1 and 2; false otherwise.
  bool PageName(std::int32_t index, QString& name);
  std::int32_t CreatePage(std::int32_t index, void* pluginModule, QWidget* pageWindow, void* context,
                          const char16_t* objectClassId, const char16_t* serviceClassId, PageChangedCallback changed);
  void DestroyPage(std::int32_t index);
  std::int32_t Apply(std::int32_t index);
  bool LoadTranslations();
  // A page object went: the next page loads the translations again.
  void OnPageObjectDestroyed();

  // The language code for a system locale name under the enabled letters.
  static QString LanguageCode(const QString& localeName, const QString& enabledLetters);

  std::size_t OpenPages() const { return pages_.size(); }
  bool HoldsHal() const { return static_cast<bool>(hal_); }
  bool ApplicationOwned() const { return applicationOwned_; }
  LHScannerQTModule* Page(std::size_t position) const { return pages_.at(position).page; }
  // The program file the destroy-all rule looks at (tests set another).
  void SetProgramPath(std::function<std::string()> path) { programPath_ = std::move(path); }

 private:
  PropPageHost();
  struct OpenPage {
    LHScannerQTModule* page;
    QWinWidget* embedding;
    std::int32_t index;
  };
  void ReleaseApplication();
  bool DestroyAllRule() const;

  bool applicationOwned_ = false;
  std::vector<OpenPage> pages_;
  com::ComPtr<hal::IKELHAL> hal_;
  std::int32_t pageCount_ = 2;
  bool doNotCombine_ = false;
  QString enabledLetters_ = QStringLiteral("BREFIGSKCWT");
  std::unique_ptr<QTranslator> driverTranslator_;
  std::unique_ptr<QTranslator> deviceTranslator_;
  std::unique_ptr<QTranslator> secondaryTranslator_;
  bool translationsLoaded_ = false;
  std::function<std::string()> programPath_;
};

// The driver-page translation bundle.
void RegisterDriverBundle();
void UnregisterDriverBundle();

}  // namespace pw::configpanel
