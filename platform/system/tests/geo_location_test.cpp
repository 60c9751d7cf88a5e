// The system's geo id from its locale's territory, through the test hook.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system/geo_location.h"

namespace pw::platform {
namespace {

TEST(GeoLocation, TerritoryOfTheSystemLocale) {
  const struct {
    const char* locale;
    std::int32_t geo;
  } cases[] = {
      {"en_US.UTF-8", kGeoIdUnitedStates}, {"fr_CA.UTF-8", kGeoIdCanada}, {"es_MX@euro", kGeoIdMexico},
      {"de_DE.UTF-8", kGeoIdOther},        {"en_gb", kGeoIdOther},        {"C", kGeoIdUnitedStates},
      {"POSIX", kGeoIdUnitedStates},       {"en_", kGeoIdUnitedStates},   {"", kGeoIdUnitedStates},
  };
  for (const auto& c : cases) {
    // SystemGeoId reads the variable on every call, so setting it for each case takes effect at
    // once.
    ASSERT_EQ(setenv("PW5150_SYSTEM_LOCALE", c.locale, 1), 0);
    EXPECT_EQ(SystemGeoId(), c.geo) << c.locale;
  }
  // The variable is removed so that later code reads the real locale files.
  unsetenv("PW5150_SYSTEM_LOCALE");
}

}  // namespace
}  // namespace pw::platform
