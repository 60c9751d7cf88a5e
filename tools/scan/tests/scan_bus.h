// The bus the scan wrapper starts: its configuration from pw5150-devinstall, so
// that the bus starts the device's HAL service copy on the first call.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "testing/child_process.h"
#include "testing/private_dbus_daemon.h"

namespace pw::scan::testing {

// Empty when the configuration could not be written; the daemon's own failure throws.
inline std::optional<pw::testing::PrivateDbusDaemon> StartScanBus(const std::filesystem::path& root) {
  if (::setenv("PW5150_LIBRARY_PATH", PW5150_ENGINE_FOLDER, 1) != 0) return std::nullopt;
  pw::testing::ChildProcess config = pw::testing::ChildProcess::Fork([] {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execl(PW5150_DEVINSTALL_PROGRAM, PW5150_DEVINSTALL_PROGRAM, "bus-config", nullptr);
    return 127;
  });
  if (config.Wait(std::chrono::seconds(30)) != 0) return std::nullopt;
  return pw::testing::PrivateDbusDaemon::FromConfig(root / "dbus" / "bus.conf");
}

}  // namespace pw::scan::testing
