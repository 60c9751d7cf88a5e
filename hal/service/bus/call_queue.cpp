// Fair, bounded queue of the calls waiting for the service thread.
#include "call_queue.h"

#include <algorithm>
#include <utility>

namespace pw::hal::service {

bool CallQueue::Push(QueuedCall& call) {
  std::lock_guard guard(lock_);
  if (closed_) return false;
  const bool own_work = call.client.empty();
  auto found = clients_.find(call.client);
  if (!own_work) {
    if (size_ >= bounds_.total) return false;
    if (found != clients_.end() && found->second.calls.size() >= bounds_.per_client) return false;
    const auto account = of_account_.find(call.account);
    if (account != of_account_.end() && account->second >= bounds_.per_account) return false;
    ++of_account_[call.account];
  }
  if (found == clients_.end()) found = clients_.emplace(call.client, Client{{}, clock_}).first;
  found->second.calls.push_back(std::move(call));
  ++size_;
  return true;
}

std::optional<QueuedCall> CallQueue::Pop() {
  std::lock_guard guard(lock_);
  if (closed_ || clients_.empty()) return std::nullopt;
  const auto next = std::min_element(clients_.begin(), clients_.end(), [](const auto& a, const auto& b) {
    return a.second.served < b.second.served;
  });
  Client& client = next->second;
  QueuedCall call = std::move(client.calls.front());
  client.calls.pop_front();
  --size_;
  if (!call.client.empty()) {
    if (const auto account = of_account_.find(call.account); account != of_account_.end() && --account->second == 0) {
      of_account_.erase(account);
    }
  }
  clock_ = std::max(clock_, client.served);
  client.served += std::max<std::uint64_t>(call.cost, 1);
  // A client without waiting calls keeps no place: it starts again at the clock.
  if (client.calls.empty()) clients_.erase(next);
  return call;
}

void CallQueue::Close() {
  std::map<std::string, Client> dropped;
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    dropped.swap(clients_);
    of_account_.clear();
    size_ = 0;
  }
  // Destroyed outside the lock: a call's answer may refer to anything.
}

std::size_t CallQueue::Size() {
  std::lock_guard guard(lock_);
  return size_;
}

}  // namespace pw::hal::service
