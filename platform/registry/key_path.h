// Checks and splits key paths and value names the way the Windows registry accepts them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pw::platform::registry::detail {

using KeyPath = std::vector<std::u16string>;

// Splits "A\B\C" (one trailing '\' allowed; empty gives no components) into
// `out`. ERROR_INVALID_PARAMETER for a leading '\', an empty component, a
// control character, an unpaired surrogate or too many components;
// ERROR_BADKEY for a component longer than kMaxKeyNameChars.
std::uint32_t SplitKeyPath(std::u16string_view path, KeyPath& out);

// ERROR_INVALID_PARAMETER for a value name that is too long or not valid UTF-16.
std::uint32_t CheckValueName(std::u16string_view name);

// True when the text has no unpaired surrogate.
bool IsValidUtf16(std::u16string_view text);

KeyPath Join(const KeyPath& base, const KeyPath& tail);

}  // namespace pw::platform::registry::detail
