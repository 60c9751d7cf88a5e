// How fast one connection may pass text and bytes through the service: a rate with a burst, per connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace pw::hal::service {

// Every unit of text or bytes a connection sends or is answered with goes
// through the message bus, whose one thread carries every client's calls: a
// connection that sends long texts as fast as it is answered slows everyone's
// scan there before the service even sees the call. Each connection may pass a
// burst at once and then its rate; a call beyond that waits until its turn comes.
// A client waits for its answer, so a paced answer paces the client. Not
// thread-safe: the bus thread alone uses it.
class CallPacer {
 public:
  using Clock = std::chrono::steady_clock;
  struct Rate {
    std::uint64_t units_per_second = 64 * 1024;
    std::uint64_t burst_units = 256 * 1024;
  };
  explicit CallPacer(Rate rate);

  // Charges `units` to `client`'s call arriving at `now`; the time from which
  // the call may go (`now` when the client is within its burst). The times of
  // one client's calls never go down, so its calls keep their order.
  Clock::time_point Admit(const std::string& client, std::uint64_t units, Clock::time_point now);
  // Charges an answer's units: the client's later calls wait for them. A
  // client the pacer does not know (it left while the answer was served) is
  // not brought back.
  void Charge(const std::string& client, std::uint64_t units, Clock::time_point now);
  // The client left the bus.
  void Forget(const std::string& client) { debt_until_.erase(client); }
  // Connections with an entry.
  std::size_t Size() const { return debt_until_.size(); }

 private:
  Clock::duration TimeOf(std::uint64_t units) const;
  static void AddTo(Clock::time_point& until, Clock::duration time, Clock::time_point now);

  Rate rate_;
  Clock::duration burst_;
  // When each connection's charges are paid off at the rate (past: nothing owed).
  std::map<std::string, Clock::time_point> debt_until_;
};

}  // namespace pw::hal::service
