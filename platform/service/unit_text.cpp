// The systemd unit texts of the HAL service: the shared template and each instance's drop-in.
#include "unit_text.h"

#include <algorithm>

namespace pw::platform::service {

namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool IsUnitInstanceName(std::string_view instance) {
  return !instance.empty() && instance.size() <= 64 &&
         std::all_of(instance.begin(), instance.end(), [](char c) { return IsAsciiAlnum(c) || c == '_'; });
}

bool IsUnitBusName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name.front() != '.' && name.find('.') != std::string_view::npos &&
         std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-'; });
}

bool IsUnitSafePath(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (!path.is_absolute()) return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == ' ' || c == '"' || c == '\'' || c == '\\' || c == '%';
  });
}

std::string TemplateUnitText() {
  const std::string limit = std::to_string(kServiceDescriptorLimit);
  // Hardening keeps what the service needs: the scanner through /dev/bus/usb
  // (so no PrivateDevices, and no ProtectClock, which narrows the device list
  // too), the bus and the device monitor (AF_UNIX, AF_NETLINK), and the
  // stack's state folders writable, in the modes every scanning account
  // relies on (systemd would otherwise make them 0755 when the service starts).
  // A copy starts after the boot step that makes the objects every account
  // shares (pw5150-objects.service, where the package installed it), so that
  // it opens the kept ones rather than making passing ones of its own.
  return std::string("# The PW5150 HAL service: one instance per installed scanner's program copy.\n"
         "# The instance's drop-in names its program and its bus name.\n"
         "[Unit]\n"
         "Description=PW5150 scanner HAL service %i\n"
         "Requires=dbus.service\n"
         "After=dbus.service pw5150-objects.service\n"
         "\n"
         "[Service]\n"
         "Type=dbus\n"
         "User=root\n"
         "KillSignal=SIGTERM\n"
         "LimitNOFILE=" + limit + "\n"
         "StateDirectory=pw5150\n"
         "StateDirectoryMode=0755\n"
         "LogsDirectory=pw5150\n"
         "LogsDirectoryMode=1777\n"
         "RuntimeDirectory=pw5150\n"
         "RuntimeDirectoryMode=1777\n"
         "RuntimeDirectoryPreserve=yes\n"
         "ProtectSystem=strict\n"
         "ReadWritePaths=/var/lib/pw5150 /var/log/pw5150 /run/pw5150\n"
         "NoNewPrivileges=yes\n"
         "ProtectHome=yes\n"
         "PrivateTmp=yes\n"
         "ProtectKernelTunables=yes\n"
         "ProtectKernelModules=yes\n"
         "ProtectKernelLogs=yes\n"
         "ProtectControlGroups=yes\n"
         "ProtectHostname=yes\n"
         "RestrictRealtime=yes\n"
         "RestrictSUIDSGID=yes\n"
         "RestrictNamespaces=yes\n"
         "LockPersonality=yes\n"
         "SystemCallArchitectures=native\n"
         "RestrictAddressFamilies=AF_UNIX AF_NETLINK\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n");
}

std::string DropInText(const ServiceUnit& unit, const std::filesystem::path& root) {
  std::string text = "# What this instance of the PW5150 HAL service runs.\n"
                     "[Service]\n"
                     "BusName=" + unit.bus_name + "\n"
                     "ExecStart=" + unit.program.string() + "\n";
  if (!root.empty()) {
    text += "Environment=PW5150_ROOT=" + root.string() + "\n"
            "ReadWritePaths=-" + root.string() + "\n";
  }
  return text;
}

}  // namespace pw::platform::service
