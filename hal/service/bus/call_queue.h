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

// Calls of one client are served in the order they came; between accounts
// the one that has had the least service so far goes next, and within an
// account its client that has had the least, so that neither a client of
// costly calls nor an account of many connections can starve another's scan.
// The service's own work is never refused, and shares as an account of its own.
class CallQueue {
 public:
  struct Bounds {
    std::size_t per_client = 16;
    std::size_t total = 256;
    std::size_t per_account = 32;
    // Places beyond `total` for an account with nothing waiting (CallLimits).
    std::size_t reserve = 16;
  };
  explicit CallQueue(Bounds bounds) : bounds_(bounds) {}
  CallQueue(const CallQueue&) = delete;
  CallQueue& operator=(const CallQueue&) = delete;

  // Any thread. False (the call untouched) when its client, its account or the
  // queue is full, or closed. `holds_elsewhere`: the account has calls held
  // back before the queue, so that it takes no place of the reserve.
  bool Push(QueuedCall& call, bool holds_elsewhere = false);
  // The next call to serve; nothing when empty or closed.
  std::optional<QueuedCall> Pop();
  // Drops what waits, on the caller's thread, and refuses all later calls.
  void Close();
  std::size_t Size();
  // Any thread: `account`'s calls waiting.
  std::size_t WaitingOf(std::uint32_t account);

 private:
  struct Client {
    std::deque<QueuedCall> calls;
    // Service had so far, in cost units, measured on its account's clock.
    std::uint64_t served = 0;
  };
  struct Account {
    std::map<std::string, Client> clients;
    std::size_t size = 0;
    // Service had so far, in cost units, measured on the queue's clock.
    std::uint64_t served = 0;
    // What its last served client had had: a client that comes (back) starts
    // here, neither ahead of the account's others nor owed for its idle time.
    std::uint64_t clock = 0;
  };
  // The service's own work's account: no account has this id ((uid_t) -1).
  static constexpr std::uint64_t kOwnWork = 0xFFFFFFFFu;

  std::mutex lock_;
  Bounds bounds_;
  std::map<std::uint64_t, Account> accounts_;
  std::size_t size_ = 0;
  // What the last served account had had, as an account's clock for its clients.
  std::uint64_t clock_ = 0;
  bool closed_ = false;
};

}  // namespace pw::hal::service
