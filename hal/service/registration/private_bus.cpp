// Writing a private dbus-daemon's configuration.
#include "private_bus.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "bus_name.h"

namespace pw::hal::service {

namespace {

// $PW5150_ROOT/dbus; an unset or empty variable gives an empty path, which both functions here
// read as "no private bus".
std::filesystem::path BusFolder() {
  const char* root = std::getenv("PW5150_ROOT");
  return root && *root ? std::filesystem::path(root) / "dbus" : std::filesystem::path();
}

// The folder names go into XML: refuse what would need escaping.
bool Plain(const std::string& text) { return text.find_first_of("<>&\"'") == std::string::npos; }

}  // namespace

std::string PrivateBusAddress() {
  const auto folder = BusFolder();
  // With PW5150_ROOT=/tmp/pw this gives "unix:path=/tmp/pw/dbus/bus.socket", the same socket
  // bus.conf listens on.
  return folder.empty() ? std::string() : "unix:path=" + (folder / "bus.socket").string();
}

std::filesystem::path WritePrivateBusConfig() {
  const auto folder = BusFolder();
  // A folder name holding an XML special character is refused rather than escaped, so nothing is
  // written.
  if (folder.empty() || !Plain(folder.string())) return {};
  std::error_code error;
  // The error code keeps these calls from throwing; success is judged only by whether bus.conf
  // gets written.
  std::filesystem::create_directories(bus::ActivationFolder(), error);
  std::filesystem::create_directories(bus::PolicyFolder(), error);
  const auto file = folder / "bus.conf";
  std::ofstream out(file, std::ios::trunc);
  // The servicedir makes the daemon start copies from their activation files, and the includedir
  // adds the per-name policies registration writes on top of this default policy.
  out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" << (folder / "bus.socket").string() << "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <servicedir>" << bus::ActivationFolder().string() << "</servicedir>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "  <includedir>" << bus::PolicyFolder().string() << "</includedir>\n"
         "</busconfig>\n";
  // The stream fails when the file did not open or any write failed; the caller then gets an empty
  // path.
  return out.flush() ? file : std::filesystem::path();
}

}  // namespace pw::hal::service
