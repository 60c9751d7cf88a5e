// Debugger output, to stderr when PW5150_DEBUG_OUTPUT asks for it.
#include "platform/log/debug_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "lenient_utf8.h"

namespace pw::platform {

// The variable is read on every call, so setting it later takes effect at once. Any non-empty
// value other than exactly "0" turns output on, so "00" or "no" also turn it on.
bool DebugOutputEnabled() {
  const char* value = std::getenv(kDebugOutputVariable);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void OutputDebugString(std::string_view text) {
  if (!DebugOutputEnabled()) return;
  while (!text.empty()) {
    // write may accept only part of the text. The loop drops what was written, retries on EINTR,
    // and gives up silently on any other failure.
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // debugger output never fails its caller
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void OutputDebugString(std::u16string_view text) {
  if (!DebugOutputEnabled()) return;
  OutputDebugString(std::string_view(log_detail::LenientUtf8(text)));
}

}  // namespace pw::platform
