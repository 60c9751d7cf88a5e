// Starting a private dbus-daemon for a test.
#include "testing/private_dbus_daemon.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace pw::testing {

namespace fs = std::filesystem;

namespace {

// Whether the daemon takes connections on `socket`: the file is there from its
// bind on, but a client that connects before its listen is refused.
bool Listens(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket.string();
  if (path.size() >= sizeof(address.sun_path)) throw std::runtime_error("bus socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(probe);
  return connected;
}

}  // namespace

PrivateDbusDaemon::PrivateDbusDaemon(const fs::path& folder) {
  // The folder goes into XML as it stands.
  if (folder.string().find_first_of("<>&\"'") != std::string::npos) {
    throw std::runtime_error("bus folder needs escaping: " + folder.string());
  }
  fs::create_directories(folder);
  const fs::path socket = folder / "bus.socket";
  const fs::path config = folder / "bus.conf";
  std::ofstream(config, std::ios::trunc)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path="
      << socket.string()
      << "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
  Start(config, socket);
}

PrivateDbusDaemon PrivateDbusDaemon::FromConfig(const fs::path& config) {
  return PrivateDbusDaemon(config, config.parent_path() / "bus.socket");
}

PrivateDbusDaemon::PrivateDbusDaemon(const fs::path& config, const fs::path& socket) { Start(config, socket); }

void PrivateDbusDaemon::Start(const fs::path& config, const fs::path& socket) {
  // Made before the fork: a child that allocates can wait for ever on a lock
  // that another thread of this process held at the fork.
  const std::string config_argument = "--config-file=" + config.string();
  daemon_ = ChildProcess::Fork([&config_argument] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // the bus goes with the test, however it ends
    ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", config_argument.c_str(),
             static_cast<char*>(nullptr));
    return 127;
  });
  // Far past what a start takes, also on a machine whose cores are all busy
  // (ten seconds were not); the wait ends as soon as it listens.
  constexpr std::chrono::seconds kStartsWithin(120);
  const auto deadline = std::chrono::steady_clock::now() + kStartsWithin;
  while (!Listens(socket)) {
    if (const auto status = daemon_->Wait(std::chrono::milliseconds(0))) {
      throw std::runtime_error("dbus-daemon (" + config_argument + ") ended with " + std::to_string(*status) +
                               " before it listened on " + socket.string());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("dbus-daemon (" + config_argument + ") did not listen on " + socket.string() +
                               " within " + std::to_string(kStartsWithin.count()) + " s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  address_ = "unix:path=" + socket.string();
}

void PrivateDbusDaemon::Kill() { daemon_.reset(); }

}  // namespace pw::testing
