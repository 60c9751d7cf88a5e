// The texts by which the service's log names session changes.
#include "platform/service/service_control.h"

#include <array>

namespace pw::platform::service {

const char* SessionChangeText(std::uint32_t event_type) {
  static constexpr std::array<const char*, 8> kTexts = {
      "WTS_CONSOLE_CONNECT", "WTS_CONSOLE_DISCONNECT", "WTS_REMOTE_CONNECT", "WTS_REMOTE_DISCONNECT",
      "WTS_SESSION_LOGON",   "WTS_SESSION_LOGOFF",     "WTS_SESSION_LOCK",   "WTS_SESSION_UNLOCK",
  };
  if (event_type < 1 || event_type > kTexts.size()) return nullptr;
  return kTexts[event_type - 1];
}

}  // namespace pw::platform::service
