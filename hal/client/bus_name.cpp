// Bus names, addresses and folders of the HAL service.
#include "bus_name.h"

#include <cstdlib>

namespace pw::hal::bus {

namespace {

const char* Root() {
  const char* root = std::getenv("PW5150_ROOT");
  return root && *root ? root : nullptr;
}

}  // namespace

std::string BusNameOf(const com::CLSID& clsid) {
  std::string name = "com.lumora.KELHAL.C";
  for (const char c : com::FormatGuid(clsid)) {
    if (c != '{' && c != '}' && c != '-') name += c;
  }
  return name;
}

std::string BusAddress() {
  const char* address = std::getenv("PW5150_BUS_ADDRESS");
  return address ? address : "";
}

bool SystemBusFolders() { return Root() == nullptr; }

std::filesystem::path ActivationFolder() {
  if (const char* root = Root()) return std::filesystem::path(root) / "dbus" / "services";
  // Run-time registration stays out of /usr: the system bus learns of this
  // folder from a snippet beside the policies (ServiceFolderConfig).
  return "/var/lib/pw5150/dbus/system-services";
}

std::filesystem::path PolicyFolder() {
  if (const char* root = Root()) return std::filesystem::path(root) / "dbus" / "system.d";
  return "/etc/dbus-1/system.d";
}

}  // namespace pw::hal::bus
