// The per-process pool of idle connections to simulated scanners.
#include "connection_pool.h"

#include <algorithm>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace pw::platform::stillimage::sim {

namespace {

// Enough for the engine's command exchanges beside a reader of another thread.
constexpr std::size_t kMaxIdlePerSocket = 4;

struct Entry {
  std::filesystem::path socket_path;
  PooledConnection pooled;
};

// One mutex guards both owner and idle. Each access locks it and then calls ForgetInheritedLocked,
// so a child process never takes a connection its parent made.
struct Pool {
  std::mutex mutex;
  pid_t owner = ::getpid();
  std::vector<Entry> idle;

  // A forked child must not share its parent's connections.
  void ForgetInheritedLocked() {
    // After a fork, getpid differs from the recorded owner, so the inherited entries are dropped
    // and the child becomes the owner.
    if (owner == ::getpid()) return;
    idle.clear();
    owner = ::getpid();
  }
};

// A function-local static, made once on first use, with its initialisation safe across threads.
Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

std::optional<PooledConnection> TakePooledConnection(const std::filesystem::path& socket_path) {
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  pool.ForgetInheritedLocked();
  // Entries for this path that fail the Idle check are discarded, and the next one is tried. The
  // result is nullopt once none are left.
  while (true) {
    auto it = std::find_if(pool.idle.begin(), pool.idle.end(),
                           [&](const Entry& entry) { return entry.socket_path == socket_path; });
    if (it == pool.idle.end()) return std::nullopt;
    PooledConnection pooled = std::move(it->pooled);
    pool.idle.erase(it);
    if (pooled.connection.Idle()) return pooled;
  }
}

void ReturnPooledConnection(const std::filesystem::path& socket_path, PooledConnection pooled) {
  // A closed connection is simply dropped, so a failed exchange never reaches the pool.
  if (!pooled.connection.connected()) return;
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  pool.ForgetInheritedLocked();
  const auto count = std::count_if(pool.idle.begin(), pool.idle.end(),
                                   [&](const Entry& entry) { return entry.socket_path == socket_path; });
  // At most four idle connections are kept per socket. For example, a fifth returned while four
  // wait is dropped instead of stored.
  if (static_cast<std::size_t>(count) >= kMaxIdlePerSocket) return;
  pool.idle.push_back({socket_path, std::move(pooled)});
}

}  // namespace pw::platform::stillimage::sim
