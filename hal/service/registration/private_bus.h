// The configuration of a private dbus-daemon under $PW5150_ROOT, for tests and trying the stack out.
#pragma once

#include <filesystem>
#include <string>

namespace pw::hal::service {

// Writes $PW5150_ROOT/dbus/bus.conf: a session-type bus listening on
// $PW5150_ROOT/dbus/bus.socket, activating from the copies' activation folder.
// Returns the file, or an empty path when PW5150_ROOT is unset or the file
// cannot be written.
std::filesystem::path WritePrivateBusConfig();

// The address clients use for that bus (PW5150_BUS_ADDRESS).
std::string PrivateBusAddress();

}  // namespace pw::hal::service
