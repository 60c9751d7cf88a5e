// The geographical location of the system, from the system default locale's territory.
#include "platform/system/geo_location.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace pw::platform {
namespace {

// LANG=... of a locale configuration file; quotes are dropped.
std::optional<std::string> LangOfFile(const char* path) {
  // A missing or unreadable file gives no lines to read, so the loop never runs and the function
  // returns std::nullopt.
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    // Leading blanks and tabs are skipped, and the line must then begin with exactly LANG=, so
    // lines such as "LANGUAGE=..." or "export LANG=..." are passed over.
    if (start == std::string::npos || line.compare(start, 5, "LANG=") != 0) continue;
    std::string value = line.substr(start + 5);
    std::erase(value, '"');
    std::erase(value, '\'');
    // The first matching line wins, even when its value later turns out to have no usable
    // territory.
    return value;
  }
  return std::nullopt;
}

std::optional<std::string> SystemLocaleName() {
  // The environment variable overrides both files whenever it is set, which lets the tests choose
  // the locale.
  if (const char* hook = std::getenv("PW5150_SYSTEM_LOCALE")) return std::string(hook);
  // The files are tried in this order, and the first one that has a LANG= line ends the search.
  for (const char* path : {"/etc/default/locale", "/etc/locale.conf"}) {
    if (auto lang = LangOfFile(path)) return lang;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LocaleTerritory(std::string_view locale) {
  // The codeset and modifier are cut off first, so "en_US.UTF-8" becomes "en_US" and "es_MX@euro"
  // becomes "es_MX".
  const std::size_t end = locale.find_first_of(".@");
  if (end != std::string_view::npos) locale = locale.substr(0, end);
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  // The territory is everything after the first underscore, so "en_" leaves it empty and gives no
  // territory.
  const std::string_view territory = locale.substr(underscore + 1);
  if (territory.empty()) return std::nullopt;
  std::string upper;
  for (const char c : territory) {
    // Any character that is not a letter or digit rejects the whole territory, and letters are
    // uppercased, so "en_gb" gives "GB".
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return upper;
}

std::int32_t GeoIdOfTerritory(std::string_view territory) {
  if (territory == "US") return kGeoIdUnitedStates;
  if (territory == "CA") return kGeoIdCanada;
  if (territory == "MX") return kGeoIdMexico;
  return kGeoIdOther;
}

std::int32_t SystemGeoId() {
  const auto name = SystemLocaleName();
  const auto territory = name ? LocaleTerritory(*name) : std::nullopt;
  // With no locale name, or no territory in it (as with "C" or "POSIX"), the result is the United
  // States id, while a known-format but unlisted territory gives kGeoIdOther.
  return territory ? GeoIdOfTerritory(*territory) : kGeoIdUnitedStates;
}

}  // namespace pw::platform
