// ComError: construction of the exception that carries a failed HRESULT.
#include "platform/com/com_error.h"

#include <cstdio>
#include <utility>

namespace pw::platform::com {

ComError::ComError(HRESULT hr, std::string description, std::string source)
    : hr_(hr), description_(std::move(description)), source_(std::move(source)) {
  // With no description given, the standard text is used. For example, 0x80070005 from source
  // "Reader" yields "0x80070005 in Reader: General access denied error".
  if (description_.empty()) description_ = HResultText(hr);
  // The buffer needs 11 bytes: "0x", eight hex digits and the NUL.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  what_ = code;
  if (!source_.empty()) what_ += " in " + source_;
  what_ += ": " + description_;
}

void IssueError(HRESULT hr, std::string description, std::string source) {
  throw ComError(hr, std::move(description), std::move(source));
}

}  // namespace pw::platform::com
