// Formatting and parsing in the "C" locale.
#include "support/util/c_locale.h"
#include "support/util/strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "c_locale_scope.h"
#include "platform/text.h"

namespace pw::support {
namespace {

// VFormat formats in the thread's current locale; the scope switches the thread to "C" for this
// call only and restores the previous locale on return or on exception.
std::string FormatV(const char* format, va_list args) {
  CLocaleScope c_locale;
  return VFormat(format, args);
}

}  // namespace

// Made on the first call; if newlocale fails the exception leaves the static uninitialised, so a
// later call tries again.
locale_t CLocale() {
  static const locale_t c_locale = [] {
    const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) throw std::runtime_error("no C locale");
    return made;
  }();
  return c_locale;
}

int FormatC(char* buffer, std::size_t count, const char* format, ...) {
  // With no buffer or no room there is not even space for a terminator, so nothing is written.
  if (buffer == nullptr || count == 0) return -1;
  if (format == nullptr) {
    buffer[0] = '\0';
    return -1;
  }
  CLocaleScope c_locale;
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, count, format, args);
  va_end(args);
  // vsnprintf returns the length it needed; length >= count means the text was cut. Example: count
  // 6 and "123456" gives 6, so the buffer is emptied and -1 returned.
  if (length < 0 || static_cast<std::size_t>(length) >= count) {
    buffer[0] = '\0';
    return -1;
  }
  return length;
}

std::string FormatStringC(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text;
  // An allocation failure also yields an empty string, and va_end is still reached.
  try {
    text = FormatV(format, args);
  } catch (const std::bad_alloc&) {
    text.clear();
  }
  va_end(args);
  return text;
}

std::u16string FormatWStringC(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text;
  try {
    // Text that is not valid UTF-8 gives an empty result through value_or.
    text = platform::Utf8ToUtf16(FormatV(format, args)).value_or(std::u16string());
  } catch (const std::bad_alloc&) {
    text.clear();
  }
  va_end(args);
  return text;
}

double ParseDoubleC(std::string_view text) {
  // strtod needs a terminated string; the view may not be one.
  const std::string copy(text);
  // strtod_l ignores the process locale: "2,5" parses as 2.0, and text without digits gives 0.
  return strtod_l(copy.c_str(), nullptr, CLocale());
}

double ParseDoubleC(std::u16string_view text) {
  const auto narrow = platform::Utf16ToUtf8(text);
  // Text that cannot be converted, such as an unpaired surrogate, gives 0.0, the same as text with
  // no number.
  return narrow ? ParseDoubleC(*narrow) : 0.0;
}

}  // namespace pw::support
