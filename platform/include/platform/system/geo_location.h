// The geographical location of the system: the geo id of the system default locale's territory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw::platform {

// Geo ids of the territories the stack tells apart.
inline constexpr std::int32_t kGeoIdCanada = 39;
inline constexpr std::int32_t kGeoIdMexico = 166;
inline constexpr std::int32_t kGeoIdUnitedStates = 244;
// A territory that none of the ids above names.
inline constexpr std::int32_t kGeoIdOther = 0;

// The territory ("CA") of a locale name such as "en_CA.UTF-8" or "fr_CA@euro";
// nullopt when the name carries none ("C", "POSIX", "en").
std::optional<std::string> LocaleTerritory(std::string_view locale);
// The geo id of a territory: the three above, kGeoIdOther for any other.
std::int32_t GeoIdOfTerritory(std::string_view territory);

// The system default locale's geo id: LANG of /etc/default/locale (or
// /etc/locale.conf). $PW5150_SYSTEM_LOCALE, when set, stands for that value (a
// test hook). kGeoIdUnitedStates when no territory can be read.
std::int32_t SystemGeoId();

}  // namespace pw::platform
