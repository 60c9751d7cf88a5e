// The calls that wait for the service thread: bounded per client, per account and in all, and served by fair share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pw::hal::service {

struct QueuedCall {
  // The caller's unique bus name; empty for the service's own work.
  std::string client;
  // Turns of the service thread the call is counted as (at least one).
  std::uint64_t cost = 1;
  std::function<void()> serve;
  // The caller's account, as the bus knows it.
  std::uint32_t account = 0;
};

// Calls of one client are served in the order they came; between clients the
// one that has had the least service so far goes next, so a client of costly
// calls cannot starve another's scan. The service's own work is never refused.
class CallQueue {
 public:
  struct Bounds {
    std::size_t per_client = 16;
    std::size_t total = 256;
    std::size_t per_account = 32;
  };
  explicit CallQueue(Bounds bounds) : bounds_(bounds) {}
  CallQueue(const CallQueue&) = delete;
  CallQueue& operator=(const CallQueue&) = delete;

  // Any thread. False (the call untouched) when its client, its account or the queue is full, or closed.
  bool Push(QueuedCall& call);
  // The next call to serve; nothing when empty or closed.
  std::optional<QueuedCall> Pop();
  // Drops what waits, on the caller's thread, and refuses all later calls.
  void Close();
  std::size_t Size();

 private:
  struct Client {
    std::deque<QueuedCall> calls;
    // Service had so far, in cost units, measured on the queue's clock.
    std::uint64_t served = 0;
  };

  std::mutex lock_;
  Bounds bounds_;
  std::map<std::string, Client> clients_;
  std::map<std::uint32_t, std::size_t> of_account_;
  std::size_t size_ = 0;
  // What the last served client had had: a client that comes (back) starts
  // here, neither ahead of those waiting nor owed for its idle time.
  std::uint64_t clock_ = 0;
  bool closed_ = false;
};

}  // namespace pw::hal::service
