// Serial and name fields of device replies.
#include "transport/nvm_identity.h"

#include <cstring>

namespace pw::engine {

// `nvm` must hold at least kNvmSerialOffset + kNvmSerialSize bytes. A serial with no NUL inside
// its field gives an empty view.
std::string_view NvmSerial(const std::uint8_t* nvm) {
  const char* serial = reinterpret_cast<const char*>(nvm + kNvmSerialOffset);
  const void* end = std::memchr(serial, '\0', kNvmSerialSize);
  if (!end) return {};
  return std::string_view(serial, static_cast<const char*>(end) - serial);
}

std::string_view TrimTrailingBlanks(const char* text, std::size_t size) {
  while (size > 0 && (text[size - 1] == ' ' || text[size - 1] == '\0')) --size;
  // After the trailing blanks and NULs are dropped, the text is cut at the first NUL left. For
  // example, "AB\0C  " becomes "AB".
  const void* nul = std::memchr(text, '\0', size);
  return std::string_view(text, nul ? static_cast<const char*>(nul) - text : size);
}

}  // namespace pw::engine
