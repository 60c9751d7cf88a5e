// Frame reads and writes with every length checked before use.
#include "server/frame_io.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace pw::simscanner {

// Short reads are looped over and EINTR is retried. End of stream partway through returns false,
// and the bytes already read are lost.
bool ReadExact(int fd, void* data, std::size_t size) {
  auto* at = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // With MSG_NOSIGNAL, writing to a closed peer fails with EPIPE instead of raising SIGPIPE.
    const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<Frame> ReadFrame(int fd) {
  Frame frame;
  if (!ReadExact(fd, &frame.header, sizeof frame.header)) return std::nullopt;
  if (frame.header.magic != wire::kMagic || frame.header.reserved != 0) return std::nullopt;
  // The length is checked before resize, so a header alone cannot force a huge allocation.
  if (frame.header.length > wire::kMaxPayload) return std::nullopt;
  frame.payload.resize(frame.header.length);
  // A zero length reads nothing and succeeds.
  if (!ReadExact(fd, frame.payload.data(), frame.payload.size())) return std::nullopt;
  return frame;
}

bool WriteReply(int fd, wire::Op op, std::uint32_t status, const std::vector<std::uint8_t>& payload,
                std::uint32_t arg0, std::uint32_t arg1) {
  return WriteReply(fd, op, status, payload.data(), payload.size(), arg0, arg1);
}

bool WriteReply(int fd, wire::Op op, std::uint32_t status, const std::uint8_t* payload, std::size_t size,
                std::uint32_t arg0, std::uint32_t arg1) {
  wire::FrameHeader header{};
  header.magic = wire::kMagic;
  header.op = static_cast<std::uint16_t>(op);
  header.status = status;
  // The size is narrowed to the header's 32-bit length field.
  header.length = static_cast<std::uint32_t>(size);
  header.arg0 = arg0;
  header.arg1 = arg1;
  // The payload is written only if the header went out whole; with a size of 0, a null payload is
  // never touched.
  return WriteAll(fd, &header, sizeof header) && WriteAll(fd, payload, size);
}

}  // namespace pw::simscanner
