// The option text of the configure command.
#include "option_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "record_address.h"

namespace pw::qppw5150 {

OptionText OptionText::FromValue(std::int32_t value) {
  const char* text = RecordAddress<const char>(value);
  return OptionText(text != nullptr ? std::string(text) : std::string());
}

std::optional<std::int32_t> OptionText::Number(std::string_view key) const {
  const std::size_t at = text_.find(key);
  if (at == std::string::npos) return std::nullopt;
  const char* start = text_.c_str() + at + key.size();
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(start, &end, 10);
  // As "%d" reads it, but a number beyond 32 bits counts as unreadable.
  if (end == start || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(number);
}

}  // namespace pw::qppw5150
