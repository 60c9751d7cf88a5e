// Bounded text access to DeviceRecord fields.
#include "transport/device_record.h"

#include <cstring>

namespace pw::engine {

// Scans at most size bytes, so a field full to its end with no NUL yields all size characters, and
// "AB" followed by NULs yields a length of 2.
std::string_view DeviceRecord::Bounded(const char* text, std::size_t size) {
  const void* end = std::memchr(text, '\0', size);
  return std::string_view(text, end ? static_cast<const char*>(end) - text : size);
}

// Zeroing first gives the NUL padding; text of size bytes or more fills the field with no
// terminator.
void CopyField(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size() < size ? text.size() : size);
}

}  // namespace pw::engine
