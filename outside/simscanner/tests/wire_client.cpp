// The tests' client of the simulated scanner's socket.
#include "wire_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace pw::simscanner::testing {

namespace {

// Loops until exactly `size` bytes have arrived, since one read on a stream socket may return
// fewer. Zero (the peer closed) or a negative result (any error, an interrupted call included)
// ends it with false, and the bytes read so far are then lost to the caller.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* at = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Big-endian, low 24 bits only: 300 * 800 = 240000 = 0x03A980 becomes 03 A9 80, and any bits above
// 0xFFFFFF are dropped.
void Put24(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 16);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
// Big-endian as two halves, high half first: 0x0000336C becomes 00 00 33 6C.
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

}  // namespace

std::optional<WireClient> WireClient::Connect(const std::string& serial) {
  const auto path = wire::SocketPath(serial);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The copy stops one byte short of the field, so the zeroed address keeps a terminating zero
  // even when the path is too long and gets cut.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (fd < 0) return std::nullopt;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return WireClient(fd);
}

// The source is left holding -1, so its destructor closes nothing. Move-assignment swaps instead,
// so the descriptor this object held is closed when `other` is destroyed.
WireClient::WireClient(WireClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
WireClient& WireClient::operator=(WireClient&& other) noexcept {
  std::swap(fd_, other.fd_);
  return *this;
}
WireClient::~WireClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool WireClient::SendRaw(const void* data, std::size_t size) {
  // MSG_NOSIGNAL turns a write to a closed peer into a failed call instead of SIGPIPE. A short
  // send also counts as failure; there is no retry.
  return ::send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// Reads the fixed header first, then exactly as many payload bytes as its `length` field claims. A
// short header or short payload gives nullopt.
std::optional<WireReply> WireClient::ReadReply() {
  WireReply reply;
  if (!ReadAll(fd_, &reply.header, sizeof reply.header)) return std::nullopt;
  reply.payload.resize(reply.header.length);
  if (!ReadAll(fd_, reply.payload.data(), reply.payload.size())) return std::nullopt;
  return reply;
}

std::optional<WireReply> WireClient::Call(wire::Op op, const std::vector<std::uint8_t>& payload, std::uint32_t arg0,
                                          std::uint32_t arg1) {
  wire::FrameHeader header{};
  header.magic = wire::kMagic;
  header.op = static_cast<std::uint16_t>(op);
  header.length = static_cast<std::uint32_t>(payload.size());
  header.arg0 = arg0;
  header.arg1 = arg1;
  if (!SendRaw(&header, sizeof header)) return std::nullopt;
  // A request with no payload is the header alone.
  if (!payload.empty() && !SendRaw(payload.data(), payload.size())) return std::nullopt;
  // The reply is read on the same connection before returning, so the calls of one client never
  // overlap.
  return ReadReply();
}

void WireClient::Shutdown() { ::shutdown(fd_, SHUT_RDWR); }

CommandResult WireClient::Command(const std::array<std::uint8_t, 10>& cdb, std::uint32_t read_length,
                                  const std::vector<std::uint8_t>& out) {
  CommandResult result;
  // Phase one sends the 10-byte block; the reply's arg0 must report all 10 bytes taken.
  auto sent = Call(wire::Op::BulkWrite, std::vector<std::uint8_t>(cdb.begin(), cdb.end()), 30000);
  if (!sent || sent->header.status != 0 || sent->header.arg0 != 10) return result;
  // The data-in phase may come back in pieces, and each BulkRead asks only for the remainder. An
  // empty payload ends the loop, so a device that returns nothing cannot spin it forever.
  while (result.data.size() < read_length) {
    auto got = Call(wire::Op::BulkRead, {}, read_length - static_cast<std::uint32_t>(result.data.size()), 30000);
    if (!got || got->header.status != 0 || got->payload.empty()) return result;
    result.data.insert(result.data.end(), got->payload.begin(), got->payload.end());
  }
  if (!out.empty()) {
    auto wrote = Call(wire::Op::BulkWrite, out, 30000);
    // The reply's arg0 must equal the whole `out` size, or the command stops before its status
    // phase.
    if (!wrote || wrote->header.status != 0 || wrote->header.arg0 != out.size()) return result;
  }
  // The status phase is a single byte. Only when it arrives is `transport_ok` set; every earlier
  // return keeps status 0xFF and whatever data was gathered.
  auto status = Call(wire::Op::BulkRead, {}, 1, 30000);
  if (!status || status->header.status != 0 || status->payload.size() != 1) return result;
  result.status = status->payload[0];
  result.transport_ok = true;
  return result;
}

// Opcode 0x03 with the allocation length in byte 4. The command's own status is dropped; only the
// returned bytes count.
std::vector<std::uint8_t> WireClient::Sense(std::uint8_t length) {
  std::array<std::uint8_t, 10> cdb{};
  cdb[0] = 0x03;
  cdb[4] = length;
  return Command(cdb, length).data;
}

std::array<std::uint8_t, 10> InquiryBlock(std::uint8_t length, std::uint8_t unit) {
  // The unit goes in the top three bits of byte 1: unit 1 gives 0x20.
  return {0x12, static_cast<std::uint8_t>(unit << 5), 0, 0, length, 0, 0, 0, 0, 0};
}

// Layout: type in byte 2, `extra` in byte 3, qualifier in bytes 4-5, and the 24-bit length in
// bytes 6-8. A length above 0xFFFFFF loses its top byte.
std::array<std::uint8_t, 10> ReadBlock(std::uint8_t type, std::uint16_t qualifier, std::uint32_t length,
                                       std::uint8_t extra) {
  std::array<std::uint8_t, 10> cdb{0x28, 0, type, extra};
  Put16(&cdb[4], qualifier);
  Put24(&cdb[6], length);
  return cdb;
}

std::array<std::uint8_t, 10> SendBlock(std::uint8_t type, std::uint16_t qualifier, std::uint32_t length) {
  std::array<std::uint8_t, 10> cdb{0x2A, 0, type};
  Put16(&cdb[4], qualifier);
  Put24(&cdb[6], length);
  return cdb;
}

std::array<std::uint8_t, 10> SimpleBlock(std::uint8_t opcode, std::uint8_t byte5) {
  return {opcode, 0, 0, 0, 0, byte5, 0, 0, 0, 0};
}

std::array<std::uint8_t, 10> MediaCheckBlock() { return {0x08, 0, 0, 0, 1, 0, 0, 0, 0, 0}; }

std::array<std::uint8_t, 10> SetWindowBlock(std::uint32_t length) {
  std::array<std::uint8_t, 10> cdb{0x24};
  Put24(&cdb[6], length);
  return cdb;
}

std::vector<std::uint8_t> WindowData(const WindowSpec& s) {
  // Eight header bytes, then a 71-byte descriptor (79 - 8), whose length is written at bytes 6-7;
  // `d` indexes the descriptor.
  std::vector<std::uint8_t> data(79, 0);
  Put16(&data[6], 71);
  std::uint8_t* d = data.data() + 8;
  Put16(d + 2, s.x_res);
  Put16(d + 4, s.y_res);
  Put32(d + 6, s.left);
  Put32(d + 10, s.top);
  Put32(d + 14, s.width);
  // Lines are turned into 1/1200 inch: 3300 lines at 300 dpi give 3300 * 1200 / 300 = 13200. The
  // unknown length 0xFFFFFF becomes all ones.
  Put32(d + 18, s.lines == 0xFFFFFF ? 0xFFFFFFFF : s.lines * 1200 / s.y_res);
  d[22] = d[23] = d[24] = 0x80;
  d[25] = s.composition;
  d[26] = s.bits;
  d[29] = static_cast<std::uint8_t>(0x03 | (s.invert ? 0x80 : 0));
  d[32] = s.compression;
  d[33] = s.compression_detail;
  d[40] = 0xFF;
  d[41] = 0x1D;
  d[42] = static_cast<std::uint8_t>((s.feeder ? 0x80 : 0) | 0x40);
  d[43] = 0xFF;
  const std::uint32_t channels = s.composition == 5 ? 3 : 1;
  // For 8 bits, 2544 pixels and grey this is 2544 bytes; composition 5 triples it to 7632. The low
  // 16 bits go at d+45 and the next byte at d[59].
  const std::uint32_t line_size = s.bits * s.pixels * channels / 8;
  Put16(d + 45, line_size & 0xFFFF);
  d[59] = static_cast<std::uint8_t>(line_size >> 16);
  std::uint32_t lines = s.lines;
  // Duplex doubles a known length (3300 becomes 6600); the unknown 0xFFFFFF stays unchanged.
  if (s.duplex && lines != 0xFFFFFF) lines *= 2;
  Put16(d + 47, lines & 0xFFFF);
  d[60] = static_cast<std::uint8_t>(lines >> 16);
  // Duplex wins when both duplex and rear_only are set.
  d[57] = static_cast<std::uint8_t>(s.duplex ? 0x10 : s.rear_only ? 0x08 : 0);
  d[61] = s.background_lines;
  return data;
}

}  // namespace pw::simscanner::testing
