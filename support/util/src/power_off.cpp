// The machine-wide switch that disables the scanner's power-off time-out.
#include "support/util/power_off.h"

#include <cstdint>

#include "platform/registry/key.h"
#include "platform/win_error.h"

namespace pw::support {

// machine is the predefined root used as the parent for Open; the 64-bit view is requested
// whatever this build's width. A failure to open or to read the value gives false.
bool IsPowerOffDisabled() {
  const registry::Key machine(registry::HKEY_LOCAL_MACHINE);
  registry::Key key(registry::HKEY_LOCAL_MACHINE);
  if (key.Open(machine, u"software\\lumora",
               registry::KEY_READ | registry::KEY_WOW64_64KEY) != win::ERROR_SUCCESS) {
    return false;
  }
  std::uint32_t value = 0;
  return key.GetDword(u"DisablePowerOff", value) == win::ERROR_SUCCESS && value != 0;
}

}  // namespace pw::support
