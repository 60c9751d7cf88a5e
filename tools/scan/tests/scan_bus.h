// The bus the scan wrapper starts: its configuration from pw5150-devinstall, so
// that the bus starts the device's HAL service copy on the first call.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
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

inline std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

// The bus the scan wrapper starts, named to the scans this test starts.
class ScanBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(bus_ = StartScanBus(Root()));
    ASSERT_TRUE(bus_.has_value());
    ASSERT_EQ(::setenv("PW5150_BUS_ADDRESS", bus_->address().c_str(), 1), 0);
  }

  // Starts the scan with its output going to `log`.
  static pw::testing::ChildProcess StartScan(const std::vector<std::string>& args, const std::filesystem::path& log) {
    return StartProgram(PW5150_SCAN_PROGRAM, args, log);
  }

  std::optional<pw::testing::PrivateDbusDaemon> bus_;
};

}  // namespace pw::scan::testing
