// The socket server of one simulated device: listener, connection threads, control calls.
#include "simscanner/sim_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "folders/sim_folder.h"
#include "server/folder_socket.h"
#include "server/frame_io.h"
#include "server/served_device.h"
#include "platform/stillimage/sim_socket.h"
#include "platform/unique_fd.h"

namespace pw::simscanner {

using platform::UniqueFd;

namespace {

std::function<void(const std::filesystem::path&)>& BoundHook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

}  // namespace

void SetSocketBoundHookForTesting(std::function<void(const std::filesystem::path&)> hook) {
  BoundHook() = std::move(hook);
}

class SimServer::Impl {
 public:
  // The socket folder comes first: a folder another account made is refused
  // before the device keeps anything on disk.
  explicit Impl(const DeviceOptions& options)
      : folder_(OpenSimulatorFolder(platform::Area::Objects)), served_(options) {
    path_ = wire::SocketPath(options.serial);
    if (path_.empty()) throw std::runtime_error("the serial number cannot name a socket");
    name_ = path_.filename().string();
    RequireSocketPathFits(path_);
    // Served already only by root's or this account's simulator listening
    // under this very name, reached as the clients reach it (never through a link).
    using Reached = platform::stillimage::SimulatorSocket::Result;
    if (platform::stillimage::ConnectSimulatorSocket(path_).result == Reached::Connected) {
      const std::optional<EntryOwner> owner = OwnerOfEntry(folder_.get(), name_);
      throw std::runtime_error(std::string(owner && owner->uid == ::geteuid() ? "a simulated scanner"
                                                                                : "root's simulated scanner") +
                               " already serves " + path_.string());
    }
    ClearOwnEntry(folder_.get(), name_, path_);  // a stale socket of a server of ours that died

    // Every account that may use a scanner may open the device, as with a USB
    // device node.
    listener_ = ListenInFolder(folder_.get(), path_, 0111, 16);
    if (!listener_) {
      // Taken again since it was cleared: say by whom.
      if (errno == EADDRINUSE) throw FolderRefused(DescribeEntryInTheWay(folder_.get(), name_, path_));
      throw std::runtime_error("cannot listen on " + path_.string() + ": " + std::strerror(errno));
    }
    if (BoundHook()) BoundHook()(path_);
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
    served_.device.hold().Release();  // a connection waiting on it ends too
    // Joined outside the lock: a connection whose read pulls the cable takes it to close the others.
    std::list<Connection> ending;
    {
      std::lock_guard lock(connections_mutex_);
      ending.swap(connections_);
    }
    for (Connection& c : ending) c.thread.join();
    ::unlinkat(folder_.get(), name_.c_str(), 0);
  }

  ServedDevice& served() { return served_; }
  const std::filesystem::path& path() const { return path_; }

  void Unplug() {
    served_.plugged = false;
    CloseConnections();
    served_.device.hold().Release();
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

  UniqueFd folder_;
  ServedDevice served_;
  std::filesystem::path path_;
  std::string name_;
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
void SimServer::ReleaseHold() { impl_->served().device.hold().Release(); }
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
