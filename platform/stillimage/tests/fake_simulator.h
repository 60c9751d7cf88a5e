// A tiny stand-in for the simulated scanner's socket end, scripted by each test.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/stillimage/sim_wire.h"

namespace pw::platform::stillimage::testing {

struct Request {
  wire::FrameHeader header{};
  std::vector<std::uint8_t> payload;
};

struct Reply {
  enum class Action { Answer, Silent, Close } action = Action::Answer;
  std::uint32_t status = 0;
  std::uint32_t arg0 = 0;
  std::vector<std::uint8_t> payload;
  // Overrides for malformed replies.
  std::optional<std::uint32_t> magic;
  std::optional<std::uint16_t> op;
  std::optional<std::uint32_t> length;  // announced length (payload is sent as it is)

  static Reply Silent() { return With(Action::Silent); }
  static Reply Close() { return With(Action::Close); }

 private:
  static Reply With(Action action) {
    Reply reply;
    reply.action = action;
    return reply;
  }
};

wire::DeviceInfo MakeDeviceInfo(std::uint16_t vendor, std::uint16_t product, std::uint16_t release,
                                const std::u16string& serial);

// Listens at the socket path; answers Hello itself with `info` (or with
// hello_status when set) and hands every other request to the handler, on one
// thread per connection.
class FakeSimulator {
 public:
  using Handler = std::function<Reply(const Request&)>;
  FakeSimulator(const std::filesystem::path& socket_path, const wire::DeviceInfo& info, Handler handler);
  ~FakeSimulator();

  int connections() const { return connections_.load(); }
  // As the simulator unplugs: every open connection ends, new ones are told
  // ERROR_DEVICE_NOT_CONNECTED.
  void Unplug();
  std::atomic<std::uint32_t> hello_status{0};

 private:
  void AcceptLoop();
  void Serve(int fd);

  wire::DeviceInfo info_;
  Handler handler_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<int> open_fds_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace pw::platform::stillimage::testing
