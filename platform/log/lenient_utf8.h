// UTF-16 to UTF-8 for log text, where a bad code unit must not lose the line.
#pragma once

#include <string>
#include <string_view>

namespace pw::platform::log_detail {

// Unpaired surrogates become U+FFFD; everything else converts exactly.
std::string LenientUtf8(std::u16string_view text);

}  // namespace pw::platform::log_detail
