// A registered program copy of the HAL service and the private dbus-daemon that activates it, without a test framework.
#pragma once

#include <optional>
#include <string>

#include "testing/private_dbus_daemon.h"

namespace pw::hal::testing {

// Registers program copy 0 (a link of the built service, its LLD from
// `lld_folder`) with `registration`, and starts the private bus that activates
// it; `copy` gets the copy's path. Throws std::runtime_error naming the step
// that failed, so that a benchmark starts the same stack as the tests.
void StartPrivateBus(const char* lld_folder, std::string& copy, std::optional<pw::testing::PrivateDbusDaemon>& daemon,
                     const char* registration = "-RegServer");

}  // namespace pw::hal::testing
