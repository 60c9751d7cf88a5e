// Framing and deadlines of a connection to the simulated scanner.
#include "wire_connection.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/stillimage/device_error.h"
#include "platform/stillimage/sim_socket.h"
#include "platform/win_error.h"

namespace pw::platform::stillimage::sim {

// Deadlines use the steady clock, so changes to the wall clock never move them. A deadline of 0 ms
// has already passed by the time WaitFor computes the time left, so it returns ERROR_SEM_TIMEOUT
// without polling.
Clock::time_point DeadlineAfter(std::uint32_t ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// All three members are reset first, so a failed reconnect never leaves the old descriptor open
// and never reports a refusal left over from an earlier attempt.
std::uint32_t WireConnection::Connect(const std::filesystem::path& socket_path) {
  fd_.reset();
  refused_server_.reset();
  refused_name_.reset();
  // sun_path must also hold the terminating NUL. With Linux's 108-byte sun_path, a 107-character
  // path passes this check and a 108-character one is refused.
  if (socket_path.empty() || socket_path.native().size() >= sizeof(sockaddr_un{}.sun_path)) {
    return win::ERROR_DEVICE_NOT_CONNECTED;
  }
  SimulatorSocket reached = ConnectSimulatorSocket(socket_path);
  using Result = SimulatorSocket::Result;
  // Only Connected keeps the descriptor. Every other outcome leaves fd_ empty, so connected()
  // stays false.
  switch (reached.result) {
    case Result::Connected:
      fd_ = std::move(reached.fd);
      return win::ERROR_SUCCESS;
    case Result::NotListening:
      return win::ERROR_DEVICE_NOT_CONNECTED;
    case Result::Unreachable:
      // Whatever else keeps us from the socket, the simulated device is not there.
      if (reached.error == ENOMEM || reached.error == EMFILE || reached.error == ENFILE) {
        // These are shortages of memory or descriptors on this side, so they are reported as
        // themselves; ENOMEM, for example, becomes ERROR_NOT_ENOUGH_MEMORY.
        return ErrnoToWinError(reached.error);
      }
      return win::ERROR_DEVICE_NOT_CONNECTED;
    case Result::Link:
      // The target is empty when the link could not be read; the owner is the account that made
      // the link.
      refused_name_ = RefusedName{true, reached.name, reached.account};
      return win::ERROR_ACCESS_DENIED;
    case Result::OtherAccount:
      refused_server_ = reached.account;
      return win::ERROR_ACCESS_DENIED;
    case Result::UnknownServer:
      return win::ERROR_GEN_FAILURE;
    case Result::OtherName:
      // There is no link here, so the owner stays 0 and the target is the name the simulator
      // listens under.
      refused_name_ = RefusedName{false, reached.name, 0};
      return win::ERROR_ACCESS_DENIED;
  }
  // Reached only when the result holds a value that none of the cases above names.
  return win::ERROR_GEN_FAILURE;
}

// The poll uses a zero time-out, so this never blocks. Unread bytes, a peer hang-up, an error
// reported by poll, or a failed poll all count as not idle.
bool WireConnection::Idle() const {
  if (!fd_.valid()) return false;
  pollfd entry{fd_.get(), POLLIN | POLLRDHUP, 0};
  return ::poll(&entry, 1, 0) == 0;
}

// shutdown, unlike Close, keeps the descriptor owned and its number in use. This lets a thread
// blocked in poll on the same descriptor wake without racing a close.
void WireConnection::Shutdown() {
  if (fd_.valid()) ::shutdown(fd_.get(), SHUT_RDWR);
}

// The time left is recomputed on every pass, so a restart after EINTR never stretches the wait. A
// remainder of 1.2 ms rounds up to 2 ms rather than down to a busy 0 ms poll. Very long waits are
// clamped to the largest int poll takes.
std::uint32_t WireConnection::WaitFor(short events, Clock::time_point deadline) {
  for (;;) {
    int timeout_ms = -1;
    if (deadline != kNoDeadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return win::ERROR_SEM_TIMEOUT;
      timeout_ms = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
    }
    pollfd entry{fd_.get(), events, 0};
    const int ready = ::poll(&entry, 1, timeout_ms);
    if (ready > 0) return win::ERROR_SUCCESS;  // errors and hang-ups show in the next call
    // A poll that timed out (ready == 0) loops back; the time left is then at most zero, and the
    // loop returns ERROR_SEM_TIMEOUT.
    if (ready < 0 && errno != EINTR) return ErrnoToWinError(errno);
  }
}

std::uint32_t WireConnection::SendAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (const std::uint32_t error = WaitFor(POLLOUT, deadline)) return error;
    // MSG_NOSIGNAL turns a peer that has gone away into EPIPE instead of a SIGPIPE that would end
    // the process. A short send only moves the span forward.
    const ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return ErrnoToWinError(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return win::ERROR_SUCCESS;
}

std::uint32_t WireConnection::Send(wire::Op op, std::uint32_t arg0, std::uint32_t arg1,
                                   std::initializer_list<std::span<const std::uint8_t>> parts,
                                   Clock::time_point deadline) {
  if (!fd_.valid()) return win::ERROR_DEVICE_NOT_CONNECTED;
  std::size_t length = 0;
  for (const auto& part : parts) length += part.size();
  // The size is checked before any byte is written, so a request that is too large fails with the
  // stream still in step.
  if (length > wire::kMaxPayload) return win::ERROR_INVALID_PARAMETER;
  wire::FrameHeader header{};
  header.magic = wire::kMagic;
  header.op = static_cast<std::uint16_t>(op);
  header.length = static_cast<std::uint32_t>(length);
  header.arg0 = arg0;
  header.arg1 = arg1;
  // The header goes out as the raw bytes of FrameHeader, exactly as it is laid out in this
  // process's memory.
  if (const std::uint32_t error =
          SendAll({reinterpret_cast<const std::uint8_t*>(&header), sizeof header}, deadline)) {
    return error;
  }
  // Each part is sent straight from the caller's memory. A failure after the header has gone
  // leaves the peer waiting for the rest of the frame.
  for (const auto& part : parts) {
    if (const std::uint32_t error = SendAll(part, deadline)) return error;
  }
  return win::ERROR_SUCCESS;
}

std::uint32_t WireConnection::Receive(std::span<std::uint8_t> into, Clock::time_point deadline) {
  if (!fd_.valid()) return win::ERROR_DEVICE_NOT_CONNECTED;
  while (!into.empty()) {
    if (const std::uint32_t error = WaitFor(POLLIN, deadline)) return error;
    const ssize_t got = ::recv(fd_.get(), into.data(), into.size(), MSG_DONTWAIT);
    // A recv of zero bytes is the end of the stream, even when part of the span is already filled.
    if (got == 0) return win::ERROR_DEVICE_NOT_CONNECTED;  // the peer closed the connection
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return ErrnoToWinError(errno);
    }
    into = into.subspan(static_cast<std::size_t>(got));
  }
  return win::ERROR_SUCCESS;
}

std::uint32_t WireConnection::ReceiveHeader(wire::Op op, std::size_t max_payload, wire::FrameHeader& header,
                                            Clock::time_point deadline) {
  if (const std::uint32_t error =
          Receive({reinterpret_cast<std::uint8_t*>(&header), sizeof header}, deadline)) {
    return error;
  }
  // The reply is outside input: it must be the answer to what we asked, and no
  // larger than the room we have for it.
  if (header.magic != wire::kMagic || header.op != static_cast<std::uint16_t>(op) || header.reserved != 0 ||
      header.length > wire::kMaxPayload || header.length > max_payload) {
    // The payload is still unread at this point, so the stream is out of step and the caller must
    // drop the connection.
    return win::ERROR_GEN_FAILURE;
  }
  return win::ERROR_SUCCESS;
}

}  // namespace pw::platform::stillimage::sim
