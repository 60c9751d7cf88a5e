// One connection to the simulated scanner: frames of the wire protocol with deadlines.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <sys/types.h>

#include "platform/stillimage/sim_wire.h"
#include "platform/unique_fd.h"

namespace pw::platform::stillimage::sim {

using Clock = std::chrono::steady_clock;
// No deadline: wait until the peer answers, goes away or the connection is shut down.
inline constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

// A deadline `ms` from now.
Clock::time_point DeadlineAfter(std::uint32_t ms);

// Any failure in the middle of a frame leaves the stream out of step; callers
// then drop the connection (Close) and open a new one.
class WireConnection {
 public:
  // ERROR_DEVICE_NOT_CONNECTED when nothing listens at the path;
  // ERROR_ACCESS_DENIED when the socket or its listener is an account's other
  // than root and ours (refused_server() then names it), and when the path is
  // a link or the simulator answering there listens under another whole name,
  // as one of another serial or another root does (refused_name() then says
  // what stands there). The name is looked at and connected to in one step
  // (ConnectSimulatorSocket).
  std::uint32_t Connect(const std::filesystem::path& socket_path);
  std::optional<uid_t> refused_server() const { return refused_server_; }
  struct RefusedName {
    bool is_link = false;
    std::filesystem::path target;  // where the link leads, or the name the simulator listens under
    uid_t owner = 0;               // who made the link
  };
  const std::optional<RefusedName>& refused_name() const { return refused_name_; }
  bool connected() const { return fd_.valid(); }
  // Open, not closed by the peer, and with nothing unread on it.
  bool Idle() const;
  void Close() { fd_.reset(); }
  // Wakes a thread that waits on this connection (the peer sees the end of it);
  // safe from another thread while the connection is open.
  void Shutdown();

  // Sends a request frame whose payload is the parts, one after the other.
  std::uint32_t Send(wire::Op op, std::uint32_t arg0, std::uint32_t arg1,
                     std::initializer_list<std::span<const std::uint8_t>> parts, Clock::time_point deadline);
  // Reads a reply header and checks its magic, op, reserved field and that its
  // payload fits max_payload (and the protocol's limit).
  std::uint32_t ReceiveHeader(wire::Op op, std::size_t max_payload, wire::FrameHeader& header,
                              Clock::time_point deadline);
  std::uint32_t Receive(std::span<std::uint8_t> into, Clock::time_point deadline);

 private:
  std::uint32_t SendAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
  // Waits for `events`; ERROR_SEM_TIMEOUT at the deadline.
  std::uint32_t WaitFor(short events, Clock::time_point deadline);

  platform::UniqueFd fd_;
  std::optional<uid_t> refused_server_;
  std::optional<RefusedName> refused_name_;
};

}  // namespace pw::platform::stillimage::sim
