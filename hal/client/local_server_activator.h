// The client's bridge to HAL service copies: local-server activation of the coclasses over the bus.
#pragma once

namespace pw::hal::bus {

// Installs the process's local-server activator: a class registered with
// HKCR\CLSID\{clsid}\LocalServer32 is reached at its bus name, which D-Bus
// activation starts when no copy runs yet. REGDB_E_CLASSNOTREG without the key.
void InstallLocalServerActivator();

}  // namespace pw::hal::bus
