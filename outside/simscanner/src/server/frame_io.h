// Reading and writing the cable's frames on a stream socket.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/stillimage/sim_wire.h"

namespace pw::simscanner {

namespace wire = pw::stillimage::wire;

struct Frame {
  wire::FrameHeader header{};
  std::vector<std::uint8_t> payload;
};

// Reads `size` bytes; false on end of stream or error.
bool ReadExact(int fd, void* data, std::size_t size);
bool WriteAll(int fd, const void* data, std::size_t size);

// One request frame. nullopt on end of stream, a broken header (wrong magic or
// reserved field) or a payload above wire::kMaxPayload, none of which can be
// recovered from on a byte stream.
std::optional<Frame> ReadFrame(int fd);
bool WriteReply(int fd, wire::Op op, std::uint32_t status, const std::vector<std::uint8_t>& payload,
                std::uint32_t arg0 = 0, std::uint32_t arg1 = 0);
bool WriteReply(int fd, wire::Op op, std::uint32_t status, const std::uint8_t* payload, std::size_t size,
                std::uint32_t arg0 = 0, std::uint32_t arg1 = 0);

}  // namespace pw::simscanner
