// The HAL service's program copy 0, registered, and the private bus that activates it.
#include "private_bus_copy.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "private_bus.h"
#include "testing/child_process.h"

namespace pw::hal::testing {

namespace fs = std::filesystem;

// Longer than a program of the stack takes to end once it has done its part,
// also with every core busy; each wait ends as it does.
constexpr auto kEndsWithin = std::chrono::seconds(120);

void StartPrivateBus(const char* lld_folder, std::string& copy, std::optional<pw::testing::PrivateDbusDaemon>& daemon,
                     const char* registration) {
  const std::string root = std::getenv("PW5150_ROOT");
  // The copy is a hard link of the built program (a copy where links cannot go).
  const fs::path folder = fs::path(root) / "programfiles";
  fs::create_directories(folder);
  copy = (folder / "PW5150HS_0000_0").string();
  std::error_code error;
  fs::create_hard_link(PW_HAL_SERVICE_PROGRAM, copy, error);
  if (error) fs::copy_file(PW_HAL_SERVICE_PROGRAM, copy);
  if (::setenv("PW5150_LIBRARY_PATH", lld_folder, 1) != 0 ||
      ::setenv("PW5150_BUS_ADDRESS", service::PrivateBusAddress().c_str(), 1) != 0) {
    throw std::runtime_error("cannot set the copy's environment");
  }

  auto registering = pw::testing::ChildProcess::Spawn(copy, {registration});
  const std::optional<int> registered = registering.Wait(kEndsWithin);
  if (registered != 0) {
    throw std::runtime_error(copy + " " + registration + (registered ? " ended with " + std::to_string(*registered)
                                                                     : std::string(" did not end")));
  }

  const fs::path config = service::WritePrivateBusConfig();
  if (config.empty()) throw std::runtime_error("no private bus configuration was written");
  daemon.emplace(pw::testing::PrivateDbusDaemon::FromConfig(config));
}

}  // namespace pw::hal::testing
