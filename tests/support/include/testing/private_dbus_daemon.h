// A dbus-daemon of a test's own, on a socket in the test's folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "testing/child_process.h"

namespace pw::testing {

// A private bus that lets every client own any name and talk to anyone. It
// goes when its owner does (or with the test process, however that ends).
class PrivateDbusDaemon {
 public:
  // Starts the daemon on `folder`/bus.socket; throws std::runtime_error when it
  // is not listening within a few seconds.
  explicit PrivateDbusDaemon(const std::filesystem::path& folder);

  // A bus on a configuration the stack wrote for itself (pw5150-devinstall
  // bus-config, or the service's own writer), whose activation folder lets the
  // bus start a registered service copy on the first call. The bus listens on
  // bus.socket beside `config` and starts copies with this process's
  // environment as it is now; throws as the constructor does.
  static PrivateDbusDaemon FromConfig(const std::filesystem::path& config);

  // The address for clients, "unix:path=…".
  const std::string& address() const { return address_; }
  // Ends the daemon at once, as a crashed bus would end.
  void Kill();

 private:
  PrivateDbusDaemon(const std::filesystem::path& config, const std::filesystem::path& socket);
  // Runs dbus-daemon on `config` and waits until it listens on `socket`.
  void Start(const std::filesystem::path& config, const std::filesystem::path& socket);

  std::string address_;
  std::optional<ChildProcess> daemon_;
};

}  // namespace pw::testing
