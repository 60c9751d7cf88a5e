// Small string helpers shared by the support library and the low-level driver.
#include "support/util/strings.h"

#include <algorithm>

#include "platform/text.h"

namespace pw::support {
namespace {

template <typename Char>
std::basic_string<Char> UpperAsciiCopy(std::basic_string_view<Char> s) {
  std::basic_string<Char> out(s);
  for (Char& c : out) {
    if (c >= Char('a') && c <= Char('z')) c = static_cast<Char>(c - Char('a') + Char('A'));
  }
  return out;
}

}  // namespace

bool ContainsString(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool ContainsString(const std::vector<std::u16string>& list, std::u16string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

std::string ToUpperCopy(std::string_view s) { return UpperAsciiCopy(s); }

std::u16string ToUpperCopy(std::u16string_view s) { return UpperAsciiCopy(s); }

std::optional<std::string> ToNarrow(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

}  // namespace pw::support
