// UTF-16 <-> UTF-8 conversion for text that crosses a boundary, and ASCII case-insensitive comparison.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pw::platform {

// Both report failure (an unpaired surrogate, a malformed or overlong UTF-8
// sequence) as std::nullopt; an empty input gives an empty string.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// Equal when the texts differ in the case of ASCII letters at most, as Windows
// compares device paths, key names and backend names; other bytes compare as they are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace pw::platform
