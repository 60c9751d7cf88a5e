// Small string helpers shared by the support library and the low-level driver.
#include "support/util/strings.h"

#include <cstdio>

#include <algorithm>

#include "platform/text.h"

namespace pw::support {
namespace {

// Compares code values against 'a'..'z', so the same code serves char and char16_t; bytes of
// multi-byte UTF-8 sequences are left untouched.
template <typename Char>
std::basic_string<Char> UpperAsciiCopy(std::basic_string_view<Char> s) {
  std::basic_string<Char> out(s);
  for (Char& c : out) {
    if (c >= Char('a') && c <= Char('z')) c = static_cast<Char>(c - Char('a') + Char('A'));
  }
  return out;
}

}  // namespace

// std::string compares with string_view directly, exactly and case-sensitively.
bool ContainsString(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool ContainsString(const std::vector<std::u16string>& list, std::u16string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

std::string ToUpperCopy(std::string_view s) { return UpperAsciiCopy(s); }

std::u16string ToUpperCopy(std::u16string_view s) { return UpperAsciiCopy(s); }

std::optional<std::string> ToNarrow(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

// Two passes: the copy measures the length, because a va_list that has been consumed cannot be
// used again. Example: "%d" with 42 measures 2, and size()+1 lets vsnprintf write its terminator
// into the slot std::string keeps after the text.
std::string VFormat(const char* format, va_list args) {
  if (format == nullptr) return {};
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

}  // namespace pw::support
