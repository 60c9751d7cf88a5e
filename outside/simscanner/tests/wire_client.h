// A small client of the simulated scanner's socket, for the tests: frames, and the
// command cycle (block, data phase, status byte) on top of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/stillimage/sim_wire.h"

namespace pw::simscanner::testing {

namespace wire = pw::stillimage::wire;

struct WireReply {
  wire::FrameHeader header{};
  std::vector<std::uint8_t> payload;
};

struct CommandResult {
  bool transport_ok = false;  // every phase moved its bytes
  std::vector<std::uint8_t> data;
  std::uint8_t status = 0xFF;
};

class WireClient {
 public:
  // Connects to the device of `serial`; nullopt when nothing answers.
  static std::optional<WireClient> Connect(const std::string& serial);
  WireClient(WireClient&& other) noexcept;
  WireClient& operator=(WireClient&& other) noexcept;
  WireClient(const WireClient&) = delete;
  ~WireClient();

  // One request and its reply; nullopt when the connection broke.
  std::optional<WireReply> Call(wire::Op op, const std::vector<std::uint8_t>& payload = {}, std::uint32_t arg0 = 0,
                                std::uint32_t arg1 = 0);
  bool SendRaw(const void* data, std::size_t size);
  std::optional<WireReply> ReadReply();
  // Shuts the connection down (how a host cancels a pending interrupt read).
  void Shutdown();
  int fd() const { return fd_; }

  // A whole command: block, then `read_length` bytes in or `out` bytes out, then status.
  CommandResult Command(const std::array<std::uint8_t, 10>& cdb, std::uint32_t read_length = 0,
                        const std::vector<std::uint8_t>& out = {});
  // REQUEST SENSE with allocation length `length`.
  std::vector<std::uint8_t> Sense(std::uint8_t length = 32);

 private:
  explicit WireClient(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Command blocks.
std::array<std::uint8_t, 10> InquiryBlock(std::uint8_t length, std::uint8_t unit = 0);
std::array<std::uint8_t, 10> ReadBlock(std::uint8_t type, std::uint16_t qualifier, std::uint32_t length,
                                       std::uint8_t extra = 0);
std::array<std::uint8_t, 10> SendBlock(std::uint8_t type, std::uint16_t qualifier, std::uint32_t length);
std::array<std::uint8_t, 10> SimpleBlock(std::uint8_t opcode, std::uint8_t byte5 = 0);
std::array<std::uint8_t, 10> MediaCheckBlock();
std::array<std::uint8_t, 10> SetWindowBlock(std::uint32_t length);

// The SET WINDOW data (79 bytes) for a window, positions in 1/1200 inch.
struct WindowSpec {
  std::uint16_t x_res = 300, y_res = 300;
  std::uint32_t left = 0, top = 0, width = 2550 * 4;
  std::uint8_t composition = 2, bits = 8;
  std::uint32_t pixels = 2544;
  std::uint32_t lines = 3300;  // per side; 0xFFFFFF unknown
  bool feeder = true;
  bool duplex = false, rear_only = false;
  bool invert = false;
  std::uint8_t background_lines = 0;
  std::uint8_t compression = 0, compression_detail = 0;  // bytes 32 and 33
};
std::vector<std::uint8_t> WindowData(const WindowSpec& spec);

inline std::uint16_t Asc(const std::vector<std::uint8_t>& sense) {
  return sense.size() > 13 ? static_cast<std::uint16_t>(sense[12] << 8 | sense[13]) : 0;
}
inline std::uint32_t Information(const std::vector<std::uint8_t>& sense) {
  return sense.size() > 6 ? (std::uint32_t{sense[3]} << 24 | std::uint32_t{sense[4]} << 16 |
                             std::uint32_t{sense[5]} << 8 | sense[6])
                          : 0;
}

}  // namespace pw::simscanner::testing
