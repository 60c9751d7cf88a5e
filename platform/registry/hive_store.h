// The hive files of this process: the machine's and the current user's.
#pragma once

#include "hive_file.h"

namespace pw::platform::registry::detail {

// HKEY_LOCAL_MACHINE: "machine.reg", mode 0644 (only its owner changes it).
HiveFile& MachineHive();
// HKEY_CURRENT_USER of the effective user: "user-<uid>.reg", mode 0600; beside
// the machine's under $PW5150_ROOT, else (for accounts other than root) in
// $XDG_CONFIG_HOME/pw5150/registry or ~/.config/pw5150/registry.
HiveFile& UserHive();

}  // namespace pw::platform::registry::detail
