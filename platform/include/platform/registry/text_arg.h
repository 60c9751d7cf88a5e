// A key path, value name or string argument given as UTF-16 or as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include "platform/layer_namespaces.h"

namespace pw::platform::registry {

// Lets every registry call take u"..." (the Windows W form) or "..." (UTF-8)
// alike. UTF-8 is converted on the spot; text that is not valid UTF-8 makes the
// call fail with ERROR_INVALID_PARAMETER. Holds a view of UTF-16 input, so it
// lives only as long as the call's argument.
class TextArg {
 public:
  TextArg(std::u16string_view text) : view_(text) {}
  TextArg(const std::u16string& text) : view_(text) {}
  TextArg(const char16_t* text) : view_(text ? std::u16string_view(text) : std::u16string_view()) {}
  TextArg(std::string_view utf8);
  TextArg(const std::string& utf8) : TextArg(std::string_view(utf8)) {}
  TextArg(const char* utf8) : TextArg(utf8 ? std::string_view(utf8) : std::string_view()) {}

  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;

  std::u16string_view view() const { return view_; }
  bool valid() const { return valid_; }

 private:
  std::u16string converted_;
  std::u16string_view view_;
  bool valid_ = true;
};

}  // namespace pw::platform::registry
