// Per-connection pacing of the units calls carry, as a rate with a burst tolerance.
#include "call_pacer.h"

#include <algorithm>

namespace pw::hal::service {

CallPacer::CallPacer(Rate rate) : rate_(rate), burst_(TimeOf(rate.burst_units)) {}

CallPacer::Clock::duration CallPacer::TimeOf(std::uint64_t units) const {
  const auto per_second = std::max<std::uint64_t>(rate_.units_per_second, 1);
  // Whole seconds apart first, so that a large count cannot overflow the nanoseconds.
  const auto seconds = std::chrono::seconds(units / per_second);
  const auto rest = std::chrono::nanoseconds((units % per_second) * 1'000'000'000ull / per_second);
  return std::chrono::duration_cast<Clock::duration>(seconds + rest);
}

void CallPacer::AddTo(Clock::time_point& until, Clock::duration time, Clock::time_point now) {
  // Idle time pays off the debt but earns no credit beyond the burst.
  until = std::max(until, now) + time;
}

CallPacer::Clock::time_point CallPacer::Admit(const std::string& client, std::uint64_t units, Clock::time_point now) {
  auto& until = debt_until_[client];
  AddTo(until, TimeOf(units), now);
  // What is owed beyond the burst is waited for.
  return std::max(now, until - burst_);
}

void CallPacer::Charge(const std::string& client, std::uint64_t units, Clock::time_point now) {
  // Every call is admitted first: an answer finds its client here unless it has left.
  if (const auto found = debt_until_.find(client); found != debt_until_.end()) AddTo(found->second, TimeOf(units), now);
}

}  // namespace pw::hal::service
