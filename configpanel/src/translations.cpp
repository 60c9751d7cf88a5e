// PropPageHost's translations: the language code from the system locale and the three catalogues.
#include <QCoreApplication>
#include <QLocale>

#include "prop_page_host.h"
#include "win_migrate.h"

// The compiled-in bundles (rcc's registration functions live outside any namespace).
static void InitMainBundle() {
  Q_INIT_RESOURCE(panel_images);
  Q_INIT_RESOURCE(panel_main);
}
// Kept separate so the driver catalogue's bundle can be registered and cleaned up on its own.
static void InitDriverBundle() { Q_INIT_RESOURCE(driver_translations); }
static void CleanupDriverBundle() { Q_CLEANUP_RESOURCE(driver_translations); }

namespace pw::configpanel {

namespace {
// Compared as a whole string: the same letters in another order still take the filtering path.
const QString kAllLetters = QStringLiteral("BREFIGSKCWT");

// Registered when the library is loaded.
const bool kBundlesRegistered = [] {
  InitMainBundle();
  InitDriverBundle();
  return true;
}();
}  // namespace

void RegisterDriverBundle() { InitDriverBundle(); }
void UnregisterDriverBundle() { CleanupDriverBundle(); }

// For example, "zh_TW" with letters "EW" gives "zh", which is kept because 'W' is among zh's
// letters, then becomes "tw"; with letters "E" it becomes "en", as does "nl_NL" under any
// filtering, since no pair matches.
QString PropPageHost::LanguageCode(const QString& localeName, const QString& enabledLetters) {
  QString code = localeName.left(2);
  if (enabledLetters != kAllLetters) {
    struct Pair {
      const char* code;
      const char* letters;
    };
    static const Pair kPairs[] = {{"pt", "B"}, {"ru", "R"}, {"en", "E"}, {"fr", "F"}, {"it", "I"},
                                  {"de", "G"}, {"es", "S"}, {"zh", "WC"}, {"ko", "K"}, {"tr", "T"}};
    bool kept = false;
    for (const Pair& p : kPairs) {
      // Only the pair for the current code contributes, and any one of its letters being enabled
      // is enough.
      if (code != QLatin1String(p.code)) continue;
      for (const char* l = p.letters; *l != '\0'; ++l) kept |= enabledLetters.contains(QLatin1Char(*l));
    }
    if (!kept) code = QStringLiteral("en");
  }
  // Only "zh_TW", "zh_MO" and "zh_HK" map to "tw"; every other Chinese locale, bare "zh" included,
  // maps to "cn".
  if (code == QLatin1String("zh")) {
    const QString territory = localeName.left(5);
    code = (territory == QLatin1String("zh_TW") || territory == QLatin1String("zh_MO") ||
            territory == QLatin1String("zh_HK"))
               ? QStringLiteral("tw")
               : QStringLiteral("cn");
  }
  return code;
}

// Makes sure a Qt application exists first, because QCoreApplication::installTranslator does
// nothing without one.
bool PropPageHost::LoadTranslations() {
  // pluginInstance answers false when an application already exists, so the flag stays false and
  // the check repeats on later calls.
  if (!applicationOwned_) applicationOwned_ = QMfcApp::pluginInstance(nullptr);
  const QString code = LanguageCode(QLocale::system().name(), enabledLetters_);
  // The catalogues load only once; later calls recompute the code, but a changed locale has no
  // effect.
  if (!translationsLoaded_) {
    // A catalogue that fails to load is simply not installed, and those texts show in their source
    // form.
    if (deviceTranslator_->load(QStringLiteral(":translations/scannerzr_") + code)) {
      QCoreApplication::installTranslator(deviceTranslator_.get());
    }
    if (secondaryTranslator_->load(QStringLiteral(":flatbed_translations/scannerzr_") + code)) {
      QCoreApplication::installTranslator(secondaryTranslator_.get());
    }
    // Registers the driver bundle again before reading from it, in case UnregisterDriverBundle
    // removed it after library load.
    RegisterDriverBundle();
    if (driverTranslator_->load(QStringLiteral(":translations/keldriverconfigui_") + code)) {
      QCoreApplication::installTranslator(driverTranslator_.get());
    }
    translationsLoaded_ = true;
  }
  // Returns true even when no catalogue loaded.
  return true;
}

}  // namespace pw::configpanel
