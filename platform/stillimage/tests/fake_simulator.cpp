// The scripted socket peer of the device-file tests.
#include "fake_simulator.h"

#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

namespace pw::platform::stillimage::testing {

namespace {

// Loops because a stream socket's recv may return fewer bytes than asked; a return of 0 (peer
// closed) or an error gives false, so a frame cut off partway ends the connection.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = ::recv(fd, bytes, size, 0);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Mirror of ReadAll for sending; MSG_NOSIGNAL makes a send to a closed peer fail with an error
// instead of raising SIGPIPE, which would end the whole test process.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

wire::DeviceInfo MakeDeviceInfo(std::uint16_t vendor, std::uint16_t product, std::uint16_t release,
                                const std::u16string& serial) {
  wire::DeviceInfo info{};
  info.version = wire::kVersion;
  info.vendor_id = vendor;
  info.product_id = product;
  info.release = release;
  info.speed = static_cast<std::uint8_t>(wire::Speed::High);
  // Copies at most the array's length in char16_t units and adds no terminator, so a serial as
  // long as the array leaves info.serial unterminated; a shorter one stays zero-padded from the
  // value-initialisation above.
  std::memcpy(info.serial, serial.data(), std::min(serial.size(), std::size(info.serial)) * sizeof(char16_t));
  return info;
}

FakeSimulator::FakeSimulator(const std::filesystem::path& socket_path, const wire::DeviceInfo& info, Handler handler)
    : info_(info), handler_(std::move(handler)) {
  std::filesystem::create_directories(socket_path.parent_path());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most size minus one into the zeroed address keeps a terminating zero; a longer path
  // is cut short.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("fake simulator cannot listen");
  }
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("fake simulator cannot make its stop pipe");
  // Started only after every descriptor is ready, so AcceptLoop never sees a half-built object.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Order matters: closing the pipe's write end wakes the acceptor's poll, so after join no new
// Serve thread can appear; only then are the connections shut down, which makes each blocked recv
// return 0 so its thread ends and can be joined.
FakeSimulator::~FakeSimulator() {
  ::close(stop_pipe_[1]);
  acceptor_.join();
  ::close(stop_pipe_[0]);
  {
    std::lock_guard lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& thread : threads_) thread.join();
  ::close(listen_fd_);
}

// The status is set before the shutdown, so a client that reconnects after losing its connection
// is answered with the error and no device info.
void FakeSimulator::Unplug() {
  hello_status = 1167;  // ERROR_DEVICE_NOT_CONNECTED
  std::lock_guard lock(mutex_);
  for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
}

void FakeSimulator::AcceptLoop() {
  for (;;) {
    pollfd entries[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // A timeout of -1 blocks until an event; a failed poll, such as one cut short by a signal, is
    // simply retried.
    if (::poll(entries, 2, -1) < 0) continue;
    // Stop is checked before accepting, so the loop ends once the write end is closed even if a
    // connection is pending.
    if (entries[1].revents != 0) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    // The lock guards open_fds_ and threads_ against Serve, Unplug and the destructor running on
    // other threads.
    std::lock_guard lock(mutex_);
    open_fds_.push_back(fd);
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

void FakeSimulator::Serve(int fd) {
  for (;;) {
    Request request;
    // A request is one FrameHeader followed by exactly header.length payload bytes; a short read
    // at either step ends the connection.
    if (!ReadAll(fd, &request.header, sizeof request.header)) break;
    request.payload.resize(request.header.length);
    if (!ReadAll(fd, request.payload.data(), request.payload.size())) break;

    Reply reply;
    if (request.header.op == static_cast<std::uint16_t>(wire::Op::Hello)) {
      reply.status = hello_status.load();
      // The raw DeviceInfo bytes go out only with status 0; a nonzero status is sent with an empty
      // payload.
      if (reply.status == 0) {
        reply.payload.assign(reinterpret_cast<const std::uint8_t*>(&info_),
                             reinterpret_cast<const std::uint8_t*>(&info_) + sizeof info_);
      }
    } else {
      reply = handler_(request);
    }
    // Close ends the loop without writing anything, so the client sees the connection drop instead
    // of a reply.
    if (reply.action == Reply::Action::Close) break;
    if (reply.action == Reply::Action::Silent) {
      // Hold the request unanswered until the client gives up on the connection.
      std::uint8_t byte;
      while (::recv(fd, &byte, 1, 0) > 0) {
      }
      break;
    }
    wire::FrameHeader header{};
    // Each override replaces its header field only when set; the payload is still sent whole, so a
    // length override makes the announced and actual sizes disagree.
    header.magic = reply.magic.value_or(wire::kMagic);
    header.op = reply.op.value_or(request.header.op);
    header.status = reply.status;
    header.length = reply.length.value_or(static_cast<std::uint32_t>(reply.payload.size()));
    header.arg0 = reply.arg0;
    if (!WriteAll(fd, &header, sizeof header) || !WriteAll(fd, reply.payload.data(), reply.payload.size())) break;
  }
  // The fd leaves the list under the lock before it is closed, so Unplug and the destructor never
  // shut down a number that has already been closed.
  std::lock_guard lock(mutex_);
  std::erase(open_fds_, fd);
  ::close(fd);
}

}  // namespace pw::platform::stillimage::testing
