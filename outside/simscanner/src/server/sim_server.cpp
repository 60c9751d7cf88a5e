// The socket server of one simulated device: listener, connection threads, control calls.
#include "simscanner/sim_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "server/frame_io.h"
#include "server/served_device.h"
#include "platform/unique_fd.h"

namespace pw::simscanner {

using platform::UniqueFd;

namespace {

UniqueFd ConnectTo(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (!fd.valid() || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  return fd;
}

std::function<void(const std::filesystem::path&)>& BoundHook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

// Root binds and removes sockets only in a folder no other account can pull
// from under it: its own, or one whose sticky bit keeps others' hands off root's entries.
void CheckSocketFolder(const std::filesystem::path& folder) {
  if (::geteuid() != 0) return;  // an account's own rights already bound what it can reach
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    throw std::runtime_error("cannot use the socket folder " + folder.string() + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode) || (info.st_uid != 0 && (info.st_mode & S_ISVTX) == 0)) {
    throw std::runtime_error("refusing the socket folder " + folder.string() +
                             ": it is neither root's own nor sticky (root can make it so: chmod 1777 " +
                             folder.string() + ")");
  }
}

}  // namespace

void SetSocketBoundHookForTesting(std::function<void(const std::filesystem::path&)> hook) {
  BoundHook() = std::move(hook);
}

class SimServer::Impl {
 public:
  explicit Impl(const DeviceOptions& options) : served_(options) {
    path_ = wire::SocketPath(options.serial);
    if (path_.empty()) throw std::runtime_error("the serial number cannot name a socket");
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    CheckSocketFolder(path_.parent_path());
    sockaddr_un addr{};
    if (path_.native().size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long: " + path_.string());
    if (ConnectTo(path_).valid()) throw std::runtime_error("a simulated scanner already serves " + path_.string());
    std::filesystem::remove(path_, ec);  // a stale socket of a server that died

    listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    // Every account that may use a scanner may open the device, as with a USB
    // device node. The mode is the socket's from its bind: a mode set by path
    // afterwards would follow whatever the folder's owner put in its place.
    const mode_t old_mask = ::umask(0111);
    const bool bound =
        listener_.valid() && ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old_mask);
    if (bound && BoundHook()) BoundHook()(path_);
    if (!bound || ::listen(listener_.get(), 16) != 0) {
      throw std::runtime_error("cannot listen on " + path_.string() + ": " + std::strerror(errno));
    }
    stop_ = UniqueFd(::eventfd(0, EFD_CLOEXEC));
    if (!stop_.valid()) throw std::runtime_error("eventfd failed");
    // A sheet that carries an unplug pulls the cable as `unplug` does.
    served_.device.OnCableOut([this] { Unplug(); });
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~Impl() {
    eventfd_write(stop_.get(), 1);
    acceptor_.join();
    CloseConnections();
    // Joined outside the lock: a connection whose read pulls the cable takes it to close the others.
    std::list<Connection> ending;
    {
      std::lock_guard lock(connections_mutex_);
      ending.swap(connections_);
    }
    for (Connection& c : ending) c.thread.join();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  ServedDevice& served() { return served_; }
  const std::filesystem::path& path() const { return path_; }

  void Unplug() {
    served_.plugged = false;
    CloseConnections();
  }

  void Replug() {
    served_.device.PowerCycle();
    served_.plugged = true;
  }

 private:
  struct Connection {
    UniqueFd fd;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void AcceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!fd.valid()) continue;
      std::lock_guard lock(connections_mutex_);
      ReapFinished();
      Connection& c = connections_.emplace_back();
      c.fd = std::move(fd);
      const int raw = c.fd.get();
      c.thread = std::thread([this, raw, &c] {
        ServeConnection(raw, served_);
        ::shutdown(raw, SHUT_RDWR);  // the client sees the end at once; the fd closes when reaped
        c.done = true;
      });
    }
  }

  // Joins connections whose clients have gone (called with the list locked).
  void ReapFinished() {
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->done) {
        it->thread.join();
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Wakes every connection thread: their reads and polls see the shut-down socket.
  void CloseConnections() {
    std::lock_guard lock(connections_mutex_);
    for (Connection& c : connections_) ::shutdown(c.fd.get(), SHUT_RDWR);
  }

  ServedDevice served_;
  std::filesystem::path path_;
  UniqueFd listener_;
  UniqueFd stop_;
  std::thread acceptor_;
  std::mutex connections_mutex_;
  std::list<Connection> connections_;
};

SimServer::SimServer(const DeviceOptions& options) : impl_(std::make_unique<Impl>(options)) {}
SimServer::~SimServer() = default;

const std::filesystem::path& SimServer::socket_path() const { return impl_->path(); }
const DeviceOptions& SimServer::options() const { return impl_->served().device.options(); }

std::vector<std::uint32_t> SimServer::LoadSheets(const std::vector<SheetSpec>& sheets) {
  return impl_->served().device.LoadSheets(sheets);
}
void SimServer::ClearFeeder() { impl_->served().device.ClearFeeder(); }
std::uint32_t SimServer::SetFlatbed(const SheetSpec& sheet) { return impl_->served().device.SetFlatbed(sheet); }
void SimServer::ClearFlatbed() { impl_->served().device.ClearFlatbed(); }
void SimServer::SetCoverOpen(bool open) { impl_->served().device.SetCoverOpen(open); }
void SimServer::ClearJam() { impl_->served().device.ClearJam(); }
bool SimServer::PressButton(std::uint8_t code, bool long_press) {
  return impl_->served().device.buttons().Press(code, long_press);
}
void SimServer::InjectFault(const CommandFault& fault) { impl_->served().device.InjectFault(fault); }
void SimServer::ForceLampWarmup(std::uint32_t reads) { impl_->served().device.ForceLampWarmup(reads); }

void SimServer::AdvanceIdle(std::uint32_t minutes) {
  if (impl_->served().device.AdvanceIdle(minutes)) impl_->Unplug();
}

void SimServer::Unplug() { impl_->Unplug(); }
void SimServer::Replug() { impl_->Replug(); }

DeviceStatus SimServer::Status() const {
  DeviceStatus status = impl_->served().device.Status();
  status.plugged = impl_->served().plugged;
  return status;
}

}  // namespace pw::simscanner
