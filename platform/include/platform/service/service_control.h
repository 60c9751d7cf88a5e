// The controls that the service's watchers hand to the service's control handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pw::platform::service {

// Control codes as the service's control handler numbers them.
inline constexpr std::uint32_t kControlStop = 1;
inline constexpr std::uint32_t kControlPause = 2;
inline constexpr std::uint32_t kControlContinue = 3;
inline constexpr std::uint32_t kControlInterrogate = 4;
inline constexpr std::uint32_t kControlShutdown = 5;
inline constexpr std::uint32_t kControlDeviceEvent = 11;
inline constexpr std::uint32_t kControlHardwareProfileChange = 12;
inline constexpr std::uint32_t kControlPowerEvent = 13;
inline constexpr std::uint32_t kControlSessionChange = 14;

// Event types of a device event.
inline constexpr std::uint32_t kDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDeviceQueryRemoveFailed = 0x8002;
inline constexpr std::uint32_t kDeviceRemoveComplete = 0x8004;

// Event types of a power event.
inline constexpr std::uint32_t kPowerSuspend = 4;
inline constexpr std::uint32_t kPowerResumeCritical = 6;
inline constexpr std::uint32_t kPowerResumeAutomatic = 18;

// Event types of a session change.
inline constexpr std::uint32_t kSessionConsoleConnect = 1;
inline constexpr std::uint32_t kSessionConsoleDisconnect = 2;
inline constexpr std::uint32_t kSessionRemoteConnect = 3;
inline constexpr std::uint32_t kSessionRemoteDisconnect = 4;
inline constexpr std::uint32_t kSessionLogon = 5;
inline constexpr std::uint32_t kSessionLogoff = 6;
inline constexpr std::uint32_t kSessionLock = 7;
inline constexpr std::uint32_t kSessionUnlock = 8;

// The service's control handler: control, event type and, for a device event,
// the device's path in still-image form. It runs on the watcher's own thread;
// its answer is the handler's result code.
using ControlHandler =
    std::function<std::uint32_t(std::uint32_t control, std::uint32_t event_type, const std::u16string& device_name)>;

// The event-log text of a session change type ("WTS_CONSOLE_CONNECT" for 1 …
// "WTS_SESSION_UNLOCK" for 8); null for any other type.
const char* SessionChangeText(std::uint32_t event_type);

}  // namespace pw::platform::service
