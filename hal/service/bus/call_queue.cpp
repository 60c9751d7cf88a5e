// Fair, bounded queue of the calls waiting for the service thread.
#include "call_queue.h"

#include <algorithm>
#include <utility>

#include "call_limits.h"

namespace pw::hal::service {

namespace {

// The entry of `entries` that has had the least service.
template <typename Map>
typename Map::iterator LeastServed(Map& entries) {
  // Ties go to the first in key order: between equally served accounts the lower id, between
  // clients the lower name.
  return std::min_element(entries.begin(), entries.end(),
                          [](const auto& a, const auto& b) { return a.second.served < b.second.served; });
}

}  // namespace

// The service's own work, with an empty client name, skips every bound. Other calls must pass the
// bound in all (or its reserve, for an account with nothing waiting or held), then the account's
// bound, then the client's. On refusal `call` is left unmoved.
bool CallQueue::Push(QueuedCall& call, bool holds_elsewhere) {
  std::lock_guard guard(lock_);
  if (closed_) return false;
  const bool own_work = call.client.empty();
  const std::uint64_t key = own_work ? kOwnWork : call.account;
  auto account = accounts_.find(key);
  if (!own_work) {
    const std::size_t of_account = account == accounts_.end() ? 0 : account->second.size;
    // Held calls count as one more of the account's, so an account that holds calls cannot take
    // the reserve.
    if (!FitsInAll(of_account + (holds_elsewhere ? 1 : 0), size_, bounds_.total, bounds_.reserve)) return false;
    if (of_account >= bounds_.per_account) return false;
    if (account != accounts_.end()) {
      const auto client = account->second.clients.find(call.client);
      if (client != account->second.clients.end() && client->second.calls.size() >= bounds_.per_client) return false;
    }
  }
  // A new account starts served at the queue's clock, so it is neither owed for its absence nor
  // behind the others.
  if (account == accounts_.end()) account = accounts_.emplace(key, Account{{}, 0, clock_, 0}).first;
  Account& of = account->second;
  auto client = of.clients.find(call.client);
  if (client == of.clients.end()) client = of.clients.emplace(call.client, Client{{}, of.clock}).first;
  client->second.calls.push_back(std::move(call));
  ++of.size;
  ++size_;
  return true;
}

std::optional<QueuedCall> CallQueue::Pop() {
  std::lock_guard guard(lock_);
  if (closed_ || accounts_.empty()) return std::nullopt;
  const auto account = LeastServed(accounts_);
  Account& of = account->second;
  const auto client = LeastServed(of.clients);
  QueuedCall call = std::move(client->second.calls.front());
  client->second.calls.pop_front();
  --size_;
  // A cost of zero still counts as one turn.
  const std::uint64_t cost = std::max<std::uint64_t>(call.cost, 1);
  // The clock is raised before the charge, to what the chosen least-served account had had.
  // Example: an account served 3, while the others have 5, raises a clock of 2 to 3 and is then
  // charged its cost.
  clock_ = std::max(clock_, of.served);
  of.served += cost;
  of.clock = std::max(of.clock, client->second.served);
  client->second.served += cost;
  // A client or an account without waiting calls keeps no place: it starts again at the clock.
  if (client->second.calls.empty()) of.clients.erase(client);
  if (--of.size == 0) accounts_.erase(account);
  return call;
}

void CallQueue::Close() {
  std::map<std::uint64_t, Account> dropped;
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    dropped.swap(accounts_);
    size_ = 0;
  }
  // Destroyed outside the lock: a call's answer may refer to anything.
}

std::size_t CallQueue::Size() {
  std::lock_guard guard(lock_);
  return size_;
}

std::size_t CallQueue::WaitingOf(std::uint32_t account) {
  std::lock_guard guard(lock_);
  const auto found = accounts_.find(account);
  return found == accounts_.end() ? 0 : found->second.size;
}

}  // namespace pw::hal::service
