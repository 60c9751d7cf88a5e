// The model names the driver accepts (driver strings 4850 up to 4898) and the case-insensitive prefix match against them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pw::isis {

// Fetched from the host up to the first number it does not have.
std::vector<std::string> ModelNames();

// Whether `text` begins with one of the names (letter case ignored, a name of
// at least one character).
bool MatchesModelName(std::string_view text, const std::vector<std::string>& names);

}  // namespace pw::isis
