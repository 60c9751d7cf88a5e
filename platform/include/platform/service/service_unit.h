// The service manager's install and uninstall of a service: a systemd template unit and one instance per service.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pw::platform::service {

// The service's descriptor limit (LimitNOFILE). The HAL service bounds what
// its clients can make it hold (waiting calls keep at most 2 descriptors each,
// 256 of them; 64 open devices of 2 each; its own few dozen): this leaves that
// four times over, and a flood is refused long before it.
inline constexpr unsigned kServiceDescriptorLimit = 4096;

// Everything instances share lives in the template "pw5150hs@.service"; an
// instance "pw5150hs@<instance>.service" gets a drop-in with what differs.
inline constexpr std::string_view kUnitPrefix = "pw5150hs";

// What one installed service runs.
struct ServiceUnit {
  std::string instance;           // letters, digits and '_' only, e.g. "0000_0"
  std::string bus_name;           // the well-known name it takes on the system bus
  std::filesystem::path program;  // absolute path of the program it starts
};

// How an install or uninstall ended. Every failure but BadName and BadPath
// carries the text the service manager's caller reports.
enum class UnitResult {
  Ok,
  BadName,          // the instance or bus name is not one a unit can carry
  BadPath,          // a path a unit file would misread (blank, quote, '\', '%', control)
  ManagerFailed,    // "Could not open Service Manager"
  CreateFailed,     // "Could not start service"
  StopFailed,       // "Could not stop service"
  DeleteFailed,     // "Could not delete service"
  StartFailed,      // "Could not start service", said of starting an installed one
};

// The message of a failure (empty for Ok).
std::string_view UnitResultText(UnitResult result);

// $PW5150_ROOT/systemd/system under a root, else /etc/systemd/system.
std::filesystem::path UnitFolder();
// "pw5150hs@<instance>.service".
std::string InstanceUnitName(std::string_view instance);
// Whether the instance's unit is installed (its drop-in exists).
bool IsServiceInstalled(std::string_view instance);
// Every file InstallService may write for the instance: the template, the
// instance's drop-in and its wants link.
std::vector<std::filesystem::path> UnitFilesOf(std::string_view instance);

// Writes the template (when missing or different, unless the package installed
// one where the service manager reads units), the instance's drop-in and
// the wants link of multi-user.target, so the service starts with the system.
// Nothing is written when a name or path is refused. An installed instance is
// left as it is. On a running systemd (no $PW5150_ROOT) the manager reloads
// and enables the instance; under a root nothing is run.
UnitResult InstallService(const ServiceUnit& unit);

// Whether the instance runs now: its unit is active on a running systemd.
// Under a root no service manager runs it: false.
bool IsServiceRunning(std::string_view instance);
// Starts the installed instance on a running systemd; Ok under a root, where
// nothing runs units.
UnitResult StartService(std::string_view instance);

// Stops and disables the instance (on a running systemd), removes its drop-in
// and wants link, and the template once no instance remains if registration
// wrote it (never the package's). Ok when none is
// installed. A stop that fails goes to `report` and the files go all the same.
UnitResult UninstallService(std::string_view instance, const std::function<void(UnitResult)>& report = {});

// Tests: the units go to a service manager whose systemctl `command` stands
// in for, with the units under the test's root. It gets systemctl's arguments
// and answers with the exit code systemctl would. An empty command ends that.
using ServiceManagerCommand = std::function<int(const std::vector<std::string>& arguments)>;
void SetServiceManagerForTesting(ServiceManagerCommand command);

}  // namespace pw::platform::service
