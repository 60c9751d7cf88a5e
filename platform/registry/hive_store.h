// The hive files of this process: the machine's and the current user's.
#pragma once

#include "hive_file.h"

namespace pw::platform::registry::detail {

// HKEY_LOCAL_MACHINE: "machine.reg", mode 0644 (only its owner changes it).
HiveFile& MachineHive();
// HKEY_CURRENT_USER of the effective user: "user-<uid>.reg", mode 0600.
HiveFile& UserHive();

}  // namespace pw::platform::registry::detail
