// Moving text between the store's UTF-16 interface and libxml2's UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/bstr_holder.h"
#include "platform/text.h"

namespace pw::support::xml {

// Null when the text holds an unpaired surrogate.
inline std::optional<std::string> ToUtf8(std::u16string_view text) {
  return platform::Utf16ToUtf8(text);
}

// False (and `out` untouched) when the text is not valid UTF-8.
inline bool AssignUtf8(com::CComBSTR& out, std::string_view utf8) {
  std::optional<com::CComBSTR> text = com::CComBSTR::FromUtf8(utf8);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

}  // namespace pw::support::xml
