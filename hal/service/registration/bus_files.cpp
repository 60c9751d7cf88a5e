// Writing and removing a program copy's D-Bus activation file and bus policy.
#include "bus_files.h"

#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "bus_name.h"
#include "platform/atomic_file.h"
#include "platform/text.h"

namespace pw::hal::service {

namespace {

std::filesystem::path ActivationFile(const std::string& name) { return bus::ActivationFolder() / (name + ".service"); }
std::filesystem::path PolicyFile(const std::string& name) { return bus::PolicyFolder() / (name + ".conf"); }

}  // namespace

std::string ActivationFileText(const std::string& name, const std::string& exec, const std::string& systemd_service,
                               bool system_bus) {
  // A copy registered as a service runs as one only when the service manager
  // starts it. Where the bus starts it itself (a private bus, or a bus without
  // the service manager) it is told so, as COM tells a server it launches, and
  // runs as a plain local server: no second service beside the one started as
  // such, and nothing left running once its clients have gone.
  const std::string started_by_bus = systemd_service.empty() ? "" : std::string(" -") + kStartedByBusSwitch;
  std::string text = "[D-BUS Service]\nName=" + name + "\nExec=" + exec + started_by_bus + "\n";
  if (!system_bus) return text;
  text += "User=root\n";
  if (!systemd_service.empty()) text += "SystemdService=" + systemd_service + "\n";
  return text;
}

std::string ServiceFolderConfigText(const std::filesystem::path& folder) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<!-- Where the PW5150 HAL service copies' activation files are written when\n"
         "     they are registered; removed with the last of them. -->\n"
         "<busconfig>\n"
         "  <servicedir>" + folder.string() + "</servicedir>\n"
         "</busconfig>\n";
}

std::filesystem::path ServiceFolderConfigFile() { return bus::PolicyFolder() / "pw5150-services.conf"; }

namespace {

constexpr std::string_view kPolicyHead =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n";

std::string PolicyBody(const std::string& name) {
  return "<busconfig>\n"
         "  <policy user=\"root\">\n"
         "    <allow own=\"" + name + "\"/>\n"
         "  </policy>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"" + name + "\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the policy at `path` is one registration may write over or remove:
// none is there, or registration's own. The package's (with /usr/local its
// policies sit in the same folder) and one an administrator edited stay.
bool IsRegistrationsPolicy(const std::filesystem::path& path, const std::string& name) {
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::symlink_status(path, error)) || ReadText(path) == PolicyText(name);
}

bool AnyActivationFileLeft() {
  std::error_code error;
  for (std::filesystem::directory_iterator it(bus::ActivationFolder(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".service") return true;
  }
  return false;
}

}  // namespace

std::string PolicyText(const std::string& name) { return std::string(kPolicyHead) + PolicyBody(name); }

std::string PackagePolicyText(const std::string& name) {
  return std::string(kPolicyHead) +
         "<!-- Installed with the package; registration of a program copy leaves it in place. -->\n" +
         PolicyBody(name);
}

com::HRESULT WriteBusFiles(const com::CLSID& clsid, const std::u16string& program_path,
                           const std::string& systemd_service) {
  const auto exec = platform::Utf16ToUtf8(program_path);
  // The bus splits Exec at blanks: a path with one cannot be activated.
  if (!exec || exec->empty() || exec->find_first_of(" \t\n\"'\\") != std::string::npos) return com::E_FAIL;
  const std::string name = bus::BusNameOf(clsid);
  const std::string activation = ActivationFileText(name, *exec, systemd_service, bus::SystemBusFolders());
  std::error_code missing;
  const bool folder_known = !bus::SystemBusFolders() || std::filesystem::exists(ServiceFolderConfigFile(), missing) ||
                            platform::WriteFileAtomically(ServiceFolderConfigFile(),
                                                          ServiceFolderConfigText(bus::ActivationFolder()));
  const bool own_policy = IsRegistrationsPolicy(PolicyFile(name), name);
  return folder_known && platform::WriteFileAtomically(ActivationFile(name), activation) &&
                 (!own_policy || platform::WriteFileAtomically(PolicyFile(name), PolicyText(name)))
             ? com::S_OK
             : com::E_FAIL;
}

void RemoveBusFiles(const com::CLSID& clsid) {
  const std::string name = bus::BusNameOf(clsid);
  std::error_code error;
  std::filesystem::remove(ActivationFile(name), error);
  if (IsRegistrationsPolicy(PolicyFile(name), name)) std::filesystem::remove(PolicyFile(name), error);
  if (bus::SystemBusFolders() && !AnyActivationFileLeft()) std::filesystem::remove(ServiceFolderConfigFile(), error);
}

std::vector<std::filesystem::path> BusFilesOf(const com::CLSID& clsid) {
  const std::string name = bus::BusNameOf(clsid);
  std::vector<std::filesystem::path> files{ActivationFile(name), PolicyFile(name)};
  if (bus::SystemBusFolders()) files.push_back(ServiceFolderConfigFile());
  return files;
}

std::string ActivationProgram(const com::CLSID& clsid) {
  std::istringstream text(ReadText(ActivationFile(bus::BusNameOf(clsid))));
  constexpr std::string_view kExec = "Exec=";
  for (std::string line; std::getline(text, line);) {
    // The program is the first word: the bus splits Exec at blanks.
    if (line.starts_with(kExec)) return line.substr(kExec.size(), line.find(' ') - kExec.size());
  }
  return {};
}

}  // namespace pw::hal::service
