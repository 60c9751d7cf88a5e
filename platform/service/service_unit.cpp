// Installing and uninstalling a service as a systemd template instance with its own drop-in.
#include "platform/service/service_unit.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "systemctl.h"
#include "unit_text.h"

namespace pw::platform::service {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDropInFile = "instance.conf";
constexpr const char* kWantsFolder = "multi-user.target.wants";

fs::path TestRoot() {
  const char* root = std::getenv("PW5150_ROOT");
  return root != nullptr && root[0] != '\0' ? fs::path(root) : fs::path();
}

std::string TemplateName() { return std::string(kUnitPrefix) + "@.service"; }

fs::path DropInFolder(std::string_view instance) { return UnitFolder() / (InstanceUnitName(instance) + ".d"); }
fs::path WantsLink(std::string_view instance) { return UnitFolder() / kWantsFolder / InstanceUnitName(instance); }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether registration wrote the template at `path`: its text is exactly
// what registration writes. The package's own template (which says it came
// with the package) is never replaced or removed by registration.
bool IsRegistrationTemplate(const fs::path& path) { return ReadText(path) == TemplateUnitText(); }

// The template the service manager finds: the one in the unit folder, else,
// on the system, one a package put where systemd reads units.
fs::path InstalledTemplate() {
  std::vector<fs::path> folders{UnitFolder()};
  if (TestRoot().empty()) {
    folders.insert(folders.end(), {"/run/systemd/system", "/usr/local/lib/systemd/system", "/usr/lib/systemd/system",
                                   "/lib/systemd/system"});
  }
  std::error_code error;
  for (const fs::path& folder : folders) {
    if (fs::is_regular_file(folder / TemplateName(), error)) return folder / TemplateName();
  }
  return {};
}

bool WriteTemplate() {
  if (const fs::path installed = InstalledTemplate(); !installed.empty() && !IsRegistrationTemplate(installed)) {
    return true;
  }
  const fs::path path = UnitFolder() / TemplateName();
  const std::string text = TemplateUnitText();
  std::error_code error;
  if (fs::exists(path, error) && ReadText(path) == text) return true;
  return WriteFileAtomically(path, text);
}

// What `systemctl enable` makes: the target's wants link to the template.
bool WriteWantsLink(std::string_view instance) {
  std::error_code error;
  const fs::path link = WantsLink(instance);
  const fs::path target = InstalledTemplate();
  fs::create_directories(link.parent_path(), error);
  fs::remove(link, error);
  fs::create_symlink(target.empty() ? UnitFolder() / TemplateName() : target, link, error);
  return !error;
}

// Removes a file or folder tree; true when it is gone (or never was).
bool RemovePath(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  return !error && !fs::exists(fs::symlink_status(path, error));
}

bool AnyInstanceLeft() {
  const std::string prefix = std::string(kUnitPrefix) + "@";
  std::error_code error;
  for (fs::directory_iterator it(UnitFolder(), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".service.d")) return true;
  }
  return false;
}

}  // namespace

std::string_view UnitResultText(UnitResult result) {
  switch (result) {
    case UnitResult::Ok: return "";
    case UnitResult::BadName: return "The service name cannot name a unit";
    case UnitResult::BadPath: return "A path of the service cannot stand in a unit file";
    case UnitResult::ManagerFailed: return "Could not open Service Manager";
    case UnitResult::CreateFailed: return "Could not start service";
    case UnitResult::StopFailed: return "Could not stop service";
    case UnitResult::DeleteFailed: return "Could not delete service";
    case UnitResult::StartFailed: return "Could not start service";
  }
  return "";
}

fs::path UnitFolder() {
  const fs::path root = TestRoot();
  return root.empty() ? fs::path("/etc/systemd/system") : root / "systemd" / "system";
}

std::string InstanceUnitName(std::string_view instance) {
  return std::string(kUnitPrefix) + "@" + std::string(instance) + ".service";
}

bool IsServiceInstalled(std::string_view instance) {
  std::error_code error;
  return IsUnitInstanceName(instance) && fs::exists(DropInFolder(instance) / kDropInFile, error);
}

std::vector<fs::path> UnitFilesOf(std::string_view instance) {
  return {UnitFolder() / TemplateName(), DropInFolder(instance) / kDropInFile, WantsLink(instance)};
}

UnitResult InstallService(const ServiceUnit& unit) {
  if (!IsUnitInstanceName(unit.instance) || !IsUnitBusName(unit.bus_name)) return UnitResult::BadName;
  const fs::path root = TestRoot();
  if (!IsUnitSafePath(unit.program) || (!root.empty() && !IsUnitSafePath(root))) return UnitResult::BadPath;
  if (IsServiceInstalled(unit.instance)) return UnitResult::Ok;
  if (!WriteTemplate() || !WriteFileAtomically(DropInFolder(unit.instance) / kDropInFile, DropInText(unit, root))) {
    RemovePath(DropInFolder(unit.instance));
    return UnitResult::CreateFailed;
  }
  const std::string name = InstanceUnitName(unit.instance);
  if (!SystemdManagesUnits()) {
    if (WriteWantsLink(unit.instance)) return UnitResult::Ok;
    RemovePath(DropInFolder(unit.instance));
    return UnitResult::CreateFailed;
  }
  if (!RunSystemctl({"daemon-reload"})) return UnitResult::ManagerFailed;
  if (!RunSystemctl({"enable", name.c_str()})) return UnitResult::CreateFailed;
  return UnitResult::Ok;
}

bool IsServiceRunning(std::string_view instance) {
  if (!IsUnitInstanceName(instance) || !SystemdManagesUnits()) return false;
  const std::string name = InstanceUnitName(instance);
  return RunSystemctl({"is-active", "--quiet", name.c_str()});
}

UnitResult StartService(std::string_view instance) {
  if (!IsUnitInstanceName(instance)) return UnitResult::BadName;
  if (!SystemdManagesUnits()) return UnitResult::Ok;
  const std::string name = InstanceUnitName(instance);
  return RunSystemctl({"start", name.c_str()}) ? UnitResult::Ok : UnitResult::StartFailed;
}

UnitResult UninstallService(std::string_view instance, const std::function<void(UnitResult)>& report) {
  if (!IsUnitInstanceName(instance)) return UnitResult::BadName;
  std::error_code error;
  const bool linked = fs::exists(fs::symlink_status(WantsLink(instance), error));
  if (!fs::exists(DropInFolder(instance), error) && !linked) return UnitResult::Ok;
  const std::string name = InstanceUnitName(instance);
  const bool managed = SystemdManagesUnits();
  if (managed && !RunSystemctl({"disable", "--now", name.c_str()}) && report) report(UnitResult::StopFailed);
  // Removed here too: a unit disabled by the manager has no link left, and
  // one it could not disable must not come back at the next start-up.
  if (!RemovePath(WantsLink(instance)) || !RemovePath(DropInFolder(instance))) return UnitResult::DeleteFailed;
  // The template goes with the last instance when registration wrote it; one
  // the package installed stays for the next registration.
  const fs::path own_template = UnitFolder() / TemplateName();
  if (!AnyInstanceLeft() && fs::exists(own_template, error) && IsRegistrationTemplate(own_template) &&
      !RemovePath(own_template)) {
    return UnitResult::DeleteFailed;
  }
  if (managed && !RunSystemctl({"daemon-reload"})) return UnitResult::ManagerFailed;
  return UnitResult::Ok;
}

}  // namespace pw::platform::service
