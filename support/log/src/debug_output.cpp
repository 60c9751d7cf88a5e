// The debugger-output channel that logging reports its own failures to.
#include "debug_output.h"

#include "platform/log/debug_output.h"

namespace pw::support::detail {

void DebugOutput(const char* text) noexcept {
  if (text == nullptr) return;
  try {
    platform::OutputDebugString(text);
  } catch (...) {
    // Nowhere left to report to.
  }
}

}  // namespace pw::support::detail
