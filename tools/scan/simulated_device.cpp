// The simulated scanner of one scan run: served in this process and installed while it lives.
#include "simulated_device.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "device_installer.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/sim_wire.h"
#include "platform/win_error.h"

namespace pw::scan {

namespace {

// The program that listens on a simulated scanner's socket: its name and
// process id, or nothing when they cannot be told.
struct SocketHolder {
  std::string name;
  pid_t pid = 0;
};

// The name the kernel gives process `pid`; empty when it cannot be read.
// Read without a stream: a process that ends meanwhile makes the read fail,
// which a stream turns into an exception.
std::string ProgramName(pid_t pid) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> comm(
      std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re"), &std::fclose);
  char text[64];
  if (!comm || std::fgets(text, sizeof text, comm.get()) == nullptr) return {};
  std::string name(text);
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::optional<SocketHolder> FindSocketHolder(const std::filesystem::path& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.empty() || socket_path.native().size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.native().size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool known = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0;
  ::close(fd);
  if (!known) return std::nullopt;
  return SocketHolder{ProgramName(peer.pid), peer.pid};
}

// A serial like `serial` that no installed scanner answers to: its number
// counted on ("SIM0001" -> "SIM0002"), or a digit added.
std::string FreeSerialBeside(const std::string& serial,
                             const std::vector<stillimage::DeviceInterface>& installed) {
  std::size_t digits = serial.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(serial[digits - 1])) != 0) --digits;
  const std::string stem = serial.substr(0, digits);
  const std::size_t width = serial.size() - digits;
  std::uint64_t number = width > 0 && width < 18 ? std::stoull(serial.substr(digits)) : 1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string text = std::to_string(++number);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    const std::string candidate = stem + text;
    const bool taken = std::any_of(installed.begin(), installed.end(), [&](const stillimage::DeviceInterface& device) {
      return device.address.serial == candidate;
    });
    if (!taken) return candidate;
  }
  return serial + "-2";
}

// A serial that an installed scanner answers to is that scanner's: the
// built-in simulator neither takes it over nor fails on it with an install error.
void RefuseServedSerial(const std::string& serial) {
  const std::vector<stillimage::DeviceInterface> installed =
      stillimage::EnumerateDeviceInterfaces(stillimage::Which::All).devices;
  for (const stillimage::DeviceInterface& found : installed) {
    if (found.address.serial != serial) continue;
    if (found.backend != stillimage::Backend::Simulator) {
      throw std::runtime_error("the serial " + serial + " belongs to an installed USB scanner: scan it with --device " +
                               serial);
    }
    if (found.status != stillimage::NodeStatus::Started) continue;
    const std::optional<SocketHolder> holder = FindSocketHolder(stillimage::wire::SocketPath(serial));
    const std::string other = "--serial " + FreeSerialBeside(serial, installed);
    // A pw5150-simd serves its scanner to every scan that names it; another
    // scan's built-in simulator is that scan's alone and ends with it.
    if (holder && holder->name == "pw5150-simd") {
      throw std::runtime_error("pw5150-simd (process " + std::to_string(holder->pid) +
                               ") serves the simulated scanner " + serial + ": scan it with --device " + serial +
                               " while it runs, or choose another serial (" + other + ")");
    }
    const std::string who = holder ? (holder->name.empty() ? std::string("a program") : holder->name) +
                                         " (process " + std::to_string(holder->pid) + ")"
                                   : std::string("another program");
    throw std::runtime_error(who + " is scanning from its own simulated scanner " + serial +
                             ": wait for that scan to end, or scan beside it with another serial (" + other + ")");
  }
}

constexpr int kInstallAttempts = 10;

// The device path of the simulated scanner installed with this serial.
std::optional<std::string> InstalledSimulator(const std::string& serial) {
  for (const stillimage::DeviceInterface& found : stillimage::EnumerateDeviceInterfaces(stillimage::Which::All).devices) {
    if (found.address.serial == serial && found.backend == stillimage::Backend::Simulator) return found.path;
  }
  return std::nullopt;
}

}  // namespace

SimulatedDevice::SimulatedDevice(const ScanOptions& options) {
  RefuseServedSerial(options.serial);
  simscanner::DeviceOptions device;
  device.serial = options.serial;
  server_ = std::make_unique<simscanner::SimServer>(device);
  std::vector<simscanner::SheetSpec> sheets(options.sheets);
  if (options.fault_sheet >= 1 && options.fault_sheet <= sheets.size()) {
    simscanner::SheetSpec& sheet = sheets[options.fault_sheet - 1];
    switch (options.fault) {
      case DemoFault::Jam: sheet.jam_at = sheet.length / 2; break;
      case DemoFault::Multifeed: sheet.multifeed_at = sheet.length / 2; break;
      case DemoFault::Skew: sheet.skew_at = sheet.length / 3; break;
      // Mid-page, where the read reaches it, whatever the load on the machine.
      case DemoFault::Unplug: sheet.unplug_at = sheet.length / 2; break;
      case DemoFault::None: break;
    }
  }
  server_->LoadSheets(sheets);

  devinstall::InstallRequest request;
  request.backend = stillimage::Backend::Simulator;
  request.address.serial = options.serial;
  // A scan started beside this one may take the free instance number between
  // the installer's look and its write: the next free number is tried then.
  devinstall::InstallResult installed = devinstall::Install(request);
  for (int attempt = 0; attempt < kInstallAttempts && installed.error == win::ERROR_ALREADY_EXISTS &&
                        !InstalledSimulator(options.serial);
       ++attempt) {
    installed = devinstall::Install(request);
  }
  if (installed.error == win::ERROR_SUCCESS) {
    installed_here_ = true;
    path_ = installed.path;
    return;
  }
  // Installed by an earlier run: use that entry as it is.
  if (std::optional<std::string> path = InstalledSimulator(options.serial)) {
    path_ = *path;
    return;
  }
  throw std::runtime_error("cannot install the simulated scanner: " + installed.message);
}

SimulatedDevice::~SimulatedDevice() {
  if (installed_here_) {
    devinstall::RemoveRequest request;
    request.path = path_;
    devinstall::Remove(request);
  }
}

}  // namespace pw::scan
