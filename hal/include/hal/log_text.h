// Narrow text of wide values for the HAL's log lines, in the service and the in-process HAL.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/text.h"

namespace pw::hal {

inline std::string LogText(std::u16string_view text) {
  return platform::Utf16ToUtf8(text).value_or("<not UTF-16>");
}
// A BSTR's text, or "NULL" for a null one.
inline std::string LogText(com::BSTR text) {
  if (text == nullptr) return "NULL";
  return LogText(std::u16string_view(text, com::SysStringLen(text)));
}

}  // namespace pw::hal
