// UTF-16 <-> UTF-8 conversion for text that crosses a boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pw::platform {

// Both report failure (an unpaired surrogate, a malformed or overlong UTF-8
// sequence) as std::nullopt; an empty input gives an empty string.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

}  // namespace pw::platform
