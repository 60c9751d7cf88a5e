// The driver's own string table.
#include "host/own_strings.h"

#include "platform/resources/resource_module.h"
#include "platform/text.h"

namespace pw::isis {

// Falls back both when the module has no string with this number and when the UTF-16 text cannot
// be converted to UTF-8.
std::string OwnString(std::uint32_t number, const char* fallback) {
  const auto text = platform::ResourceModule::Self().LoadString(number);
  if (!text) return fallback;
  return platform::Utf16ToUtf8(*text).value_or(fallback);
}

}  // namespace pw::isis
