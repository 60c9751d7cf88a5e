// Serves control commands on a Unix socket and sends them to one.
#include "control/control_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "folders/sim_folder.h"
#include "platform/root.h"
#include "platform/stillimage/sim_socket.h"
#include "server/folder_socket.h"
#include "server/frame_io.h"
#include "simscanner/control.h"
#include "simscanner/sim_server.h"

namespace pw::simscanner {

namespace {

constexpr std::size_t kMaxLine = 4096;
constexpr int kClientTimeoutMs = 10000;

// One line without its end; false when the peer closed, waited too long or sent too much.
bool ReadLine(int fd, std::string& line, int timeout_ms) {
  line.clear();
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char c = 0;
    if (::read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    if (line.size() >= kMaxLine) return false;
    line.push_back(c);
  }
}

}  // namespace

std::filesystem::path ControlSocketPath(const std::string& serial) {
  const std::string name = platform::EncodeNameComponent(serial);
  if (name.empty()) return {};
  return platform::AreaFolder(platform::Area::Objects) / "simscanner" / (name + ".control");
}

ControlSocket::ControlSocket(SimServer& server, std::function<void()> on_quit)
    : server_(server),
      path_(ControlSocketPath(server.options().serial)),
      folder_(OpenSimulatorFolder(platform::Area::Objects)),
      on_quit_(std::move(on_quit)) {
  if (path_.empty()) throw std::runtime_error("the serial number cannot name a control socket");
  RequireSocketPathFits(path_);
  const std::string name = path_.filename().string();
  ClearOwnEntry(folder_.get(), name, path_);
  // Created owner-only from the start, so no other account can slip in before chmod.
  listener_ = ListenInFolder(folder_.get(), path_, 0077, 4);
  if (!listener_) {
    if (errno == EADDRINUSE) throw FolderRefused(DescribeEntryInTheWay(folder_.get(), name, path_));
    throw std::runtime_error("cannot listen on " + path_.string() + ": " + std::strerror(errno));
  }
  stop_ = UniqueFd(::eventfd(0, EFD_CLOEXEC));
  if (!stop_.valid()) throw std::runtime_error("eventfd failed");
  thread_ = std::thread([this] { AcceptLoop(); });
}

ControlSocket::~ControlSocket() {
  eventfd_write(stop_.get(), 1);
  thread_.join();
  ::unlinkat(folder_.get(), path_.filename().c_str(), 0);
}

void ControlSocket::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (fd.valid()) Serve(fd.get());  // one controller at a time is plenty
  }
}

void ControlSocket::Serve(int fd) {
  std::string line;
  while (ReadLine(fd, line, kClientTimeoutMs)) {
    const ControlReply reply = RunControlCommand(server_, line);
    const std::string text = reply.text + "\n";
    if (!WriteAll(fd, text.data(), text.size())) return;
    if (reply.quit) {
      on_quit_();
      return;
    }
  }
}

std::string SendControlCommand(const std::filesystem::path& socket, const std::string& line) {
  // The daemon binds under this path: one longer than an address holds names no daemon.
  RequireSocketPathFits(socket);
  using Result = platform::stillimage::SimulatorSocket::Result;
  // The folder is shared like /tmp: a link another account put under this
  // name, or a second name of another daemon's socket, would carry the
  // command to whatever daemon it names. The name is looked at and connected
  // to in one step, and the daemon must listen under this very path.
  platform::stillimage::SimulatorSocket reached = platform::stillimage::ConnectSimulatorSocket(socket);
  switch (reached.result) {
    case Result::Connected:
      break;
    case Result::NotListening:
      throw std::runtime_error("no simulated scanner answers on " + socket.string());
    case Result::Unreachable:
      if (reached.error == EACCES || reached.error == EPERM) {
        throw std::runtime_error("no permission to reach the simulated scanner on " + socket.string() +
                                 " (it runs under another account)");
      }
      throw std::runtime_error("cannot reach the simulated scanner on " + socket.string() + ": " +
                               std::strerror(reached.error));
    case Result::Link:
      throw std::runtime_error(DescribeLinkToSocket(socket, reached.name, reached.account));
    case Result::OtherAccount:
      throw std::runtime_error("the simulated scanner on " + socket.string() + " runs under another account (uid " +
                               std::to_string(reached.account) +
                               "): commands go only to root's daemon or one of this account");
    case Result::UnknownServer:
      throw std::runtime_error("cannot tell who runs the simulated scanner on " + socket.string());
    case Result::OtherName:
      throw std::runtime_error("refusing " + socket.string() + ": the daemon that answers there listens as " +
                               (reached.name.empty() ? std::string("a socket without a name") : reached.name.string()) +
                               ", not as " + socket.string() +
                               " (the name is a second name of another daemon's socket); remove it, and the daemon "
                               "of that serial makes its socket anew when it starts");
  }
  const std::string text = line + "\n";
  std::string reply;
  if (!WriteAll(reached.fd.get(), text.data(), text.size()) || !ReadLine(reached.fd.get(), reply, kClientTimeoutMs)) {
    throw std::runtime_error("the simulated scanner did not answer");
  }
  return reply;
}

}  // namespace pw::simscanner
