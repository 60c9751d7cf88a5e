// Writing and removing a program copy's D-Bus activation file and bus policy.
#include "bus_files.h"

#include <fstream>
#include <system_error>

#include "bus_name.h"
#include "platform/text.h"

namespace pw::hal::service {

namespace {

std::filesystem::path ActivationFile(const std::string& name) { return bus::ActivationFolder() / (name + ".service"); }
std::filesystem::path PolicyFile(const std::string& name) { return bus::PolicyFolder() / (name + ".conf"); }

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const auto temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

com::HRESULT WriteBusFiles(const com::CLSID& clsid, const std::u16string& program_path) {
  const auto exec = platform::Utf16ToUtf8(program_path);
  // The bus splits Exec at blanks: a path with one cannot be activated.
  if (!exec || exec->empty() || exec->find_first_of(" \t\n\"'\\") != std::string::npos) return com::E_FAIL;
  const std::string name = bus::BusNameOf(clsid);
  std::string activation = "[D-BUS Service]\nName=" + name + "\nExec=" + *exec + "\n";
  if (bus::SystemBusFolders()) activation += "User=root\n";
  const std::string policy =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <policy user=\"root\">\n"
      "    <allow own=\"" + name + "\"/>\n"
      "  </policy>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"" + name + "\"/>\n"
      "  </policy>\n"
      "</busconfig>\n";
  return WriteFile(ActivationFile(name), activation) && WriteFile(PolicyFile(name), policy) ? com::S_OK : com::E_FAIL;
}

void RemoveBusFiles(const com::CLSID& clsid) {
  const std::string name = bus::BusNameOf(clsid);
  std::error_code error;
  std::filesystem::remove(ActivationFile(name), error);
  std::filesystem::remove(PolicyFile(name), error);
}

}  // namespace pw::hal::service
