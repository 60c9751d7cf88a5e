// Asking the running systemd to reload, enable or disable units.
#pragma once

#include <initializer_list>

namespace pw::platform::service {

// Whether the units go to a running systemd: no $PW5150_ROOT, and systemd
// is the system's manager (/run/systemd/system exists); or a test's stand-in
// for systemctl is set (SetServiceManagerForTesting).
bool SystemdManagesUnits();

// Runs systemctl with these arguments (no shell, a fixed environment) and
// waits for it (or asks the test's stand-in); true when it exits with 0.
bool RunSystemctl(std::initializer_list<const char*> arguments);

}  // namespace pw::platform::service
