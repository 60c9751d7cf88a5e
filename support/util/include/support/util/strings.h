// Small string helpers shared by the support library and the low-level driver.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pw::support {

// True when an element equals s exactly (case-sensitive, same length).
bool ContainsString(const std::vector<std::string>& list, std::string_view s);
bool ContainsString(const std::vector<std::u16string>& list, std::u16string_view s);

// A copy with a to z upper-cased and every other character left as it is (the
// "C" locale's toupper), so that the result never depends on the user's locale.
std::string ToUpperCopy(std::string_view s);
std::u16string ToUpperCopy(std::u16string_view s);

// The text as narrow UTF-8 (the narrow form of this system); std::nullopt when the
// text cannot be converted (an unpaired surrogate), never a silent empty string.
std::optional<std::string> ToNarrow(std::u16string_view s);

// printf-style formatting into a string of exactly the needed size, in the
// calling thread's locale; an empty string for a null format or a format error.
std::string VFormat(const char* format, va_list args);

}  // namespace pw::support
