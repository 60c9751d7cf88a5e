// Where a HAL service copy is found on D-Bus: its bus name, object paths, interfaces, and which bus.
#pragma once

#include <filesystem>
#include <string>

#include "platform/com/guid.h"

namespace pw::hal::bus {

inline constexpr const char* kClassInterface = "com.lumora.KELHAL.ClassObject";
inline constexpr const char* kScannerInterface = "com.lumora.KELHAL.Scanner";
inline constexpr const char* kClassObjectPath = "/com/lumora/KELHAL";
inline constexpr const char* kScannerPathPrefix = "/com/lumora/KELHAL/scanner";

// One bus name per coclass: "com.lumora.KELHAL.C" + the CLSID's 32 hex digits.
std::string BusNameOf(const com::CLSID& clsid);

// The bus the stack uses: $PW5150_BUS_ADDRESS when set (a private bus), else
// the system bus (empty result).
std::string BusAddress();

// Where activation files and bus policies go: under $PW5150_ROOT/dbus when the
// variable is set (a private bus), else /var/lib/pw5150/dbus/system-services
// and the administrator's /etc/dbus-1/system.d, which the system bus reads.
std::filesystem::path ActivationFolder();
std::filesystem::path PolicyFolder();
// Whether the files are for the system bus (activated copies then run as root).
bool SystemBusFolders();

}  // namespace pw::hal::bus
