// UTF-16 to UTF-8 for log text, where a bad code unit must not lose the line.
#include "lenient_utf8.h"

#include "platform/text.h"

namespace pw::platform::log_detail {

namespace {

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string LenientUtf8(std::u16string_view text) {
  std::u16string repaired(text);
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    if (IsHigh(repaired[i]) && i + 1 < repaired.size() && IsLow(repaired[i + 1])) {
      ++i;
    } else if (IsHigh(repaired[i]) || IsLow(repaired[i])) {
      repaired[i] = u'\uFFFD';
    }
  }
  return Utf16ToUtf8(repaired).value_or(std::string());
}

}  // namespace pw::platform::log_detail
