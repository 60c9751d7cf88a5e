// The still-image device class key in the registry and the values of its device instances.
//
// Every installed device has one instance key
//   HKLM\SYSTEM\CurrentControlSet\Control\Class\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\NNNN
// (NNNN four decimal digits). The device-install tool writes it; the device layer
// enumerates it; the stack's modules read their values from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "platform/layer_namespaces.h"

namespace pw::platform::stillimage {

// Under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kClassKeyPath =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

// String values of an instance key.
inline constexpr std::string_view kSymbolicNameValue = "SymbolicName";          // the device path
inline constexpr std::string_view kFriendlyNameValue = "FriendlyName";          // display name
inline constexpr std::string_view kDeviceInstanceIdValue = "DeviceInstanceID";  // USB\VID_..&PID_..\SERIAL
// Which backend carries the device file (REG_SZ, letter case ignored):
//   "libusb"     a real scanner on the USB bus, found by vendor id, product id and serial
//   "simulator"  the simulated scanner listening at wire::SocketPath(serial)
inline constexpr std::string_view kBackendValue = "DeviceBackend";
// Written by the installer for the modules that read them.
inline constexpr std::string_view kTwainDsPathValue = "TWAIN_DS_PATH";
inline constexpr std::string_view kTwain64PathValue = "TWAIN_64_PATH";
inline constexpr std::string_view kHalModelValue = "HAL_MODEL";
inline constexpr std::string_view kUninstalledValue = "Uninstalled";  // REG_DWORD

enum class Backend { Libusb, Simulator };

// The backend's value text, and the backend of a value text (nullopt when unknown).
std::string_view BackendName(Backend backend);
std::optional<Backend> ParseBackendName(std::string_view text);

// Instance key names are four decimal digits.
bool IsInstanceName(std::string_view name);

// "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\0000": the device's driver key name,
// which leads to its instance key under Control\Class.
std::string DriverKeyName(std::string_view instance);
// kClassKeyPath + "\" + instance.
std::string InstanceKeyPath(std::string_view instance);

}  // namespace pw::platform::stillimage
