// Case-insensitive comparison of registry names, which keep the case they were made with.
#pragma once

#include <string>
#include <string_view>

namespace pw::platform::registry::detail {

// The upper-case form of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width Latin letters, the scripts that names in
// this registry use; other units stand for themselves.
char16_t FoldChar(char16_t c);

// The form names are compared and ordered by.
std::u16string FoldName(std::u16string_view name);

bool NamesEqual(std::u16string_view a, std::u16string_view b);

}  // namespace pw::platform::registry::detail
