// UTF-8 arguments of the registry calls, converted to UTF-16.
#include "platform/registry/text_arg.h"

#include "platform/text.h"

namespace pw::platform::registry {

TextArg::TextArg(std::string_view utf8) {
  if (auto converted = platform::Utf8ToUtf16(utf8)) {
    converted_ = std::move(*converted);
  } else {
    valid_ = false;
  }
  view_ = converted_;
}

}  // namespace pw::platform::registry
