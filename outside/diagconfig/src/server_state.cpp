// The state behind a server connection: the loaded configuration, the handlers and the file watcher.
#include "server_state.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace pw::diagconfig {

void ServerState::SetCompany(const std::string& company) {
  std::lock_guard lock(config_mutex_);
  company_ = company;
}

void ServerState::SetProduct(const std::string& product) {
  std::lock_guard lock(config_mutex_);
  product_ = product;
}

// Looks up the current product, then the feature. Before SetProduct the result is 0, because the
// parser never creates a product with an empty name. The lock keeps a Reload from swapping
// `config_` during the lookup.
std::uint32_t ServerState::Level(const std::string& feature) {
  std::lock_guard lock(config_mutex_);
  const auto product = config_.products.find(product_);
  if (product == config_.products.end()) return 0;
  const auto level = product->second.levels.find(feature);
  return level == product->second.levels.end() ? 0 : level->second;
}

// Returns a copy, so the caller keeps nothing that points into `config_` once the lock is
// released.
std::vector<std::string> ServerState::Features(const std::string& product) {
  std::lock_guard lock(config_mutex_);
  const auto found = config_.products.find(product);
  return found == config_.products.end() ? std::vector<std::string>() : found->second.features;
}

std::string ServerState::EmitterPath() {
  std::lock_guard lock(config_mutex_);
  return config_.emitter_path;
}

// The watcher starts lazily under `handlers_mutex_`, as StartWatcher requires. When it cannot
// start, nothing is registered. Cookies start at 1, so 0 can signal failure.
std::uint32_t ServerState::Advise(std::function<std::int32_t()> handler) {
  if (!handler) return 0;
  std::lock_guard lock(handlers_mutex_);
  if (!watcher_.joinable() && !StartWatcher()) return 0;
  const std::uint32_t cookie = next_cookie_++;
  handlers_[cookie] = Handler{std::move(handler), 0, false};
  return cookie;
}

// Marking the handler removed first keeps any later Dispatch from choosing it. The wait then ends
// when its running calls reach 0, or when Dispatch has already erased the entry.
void ServerState::Unadvise(std::uint32_t cookie) {
  std::unique_lock lock(handlers_mutex_);
  const auto found = handlers_.find(cookie);
  if (found == handlers_.end()) return;
  found->second.removed = true;
  // A handler that unadvises itself runs on the watcher: waiting would never end,
  // and the dispatch drops the entry when the handler returns.
  if (std::this_thread::get_id() == watcher_.get_id()) return;
  handlers_idle_.wait(lock, [&] {
    const auto entry = handlers_.find(cookie);
    return entry == handlers_.end() || entry->second.running == 0;
  });
  handlers_.erase(cookie);
}

// The descriptors move into the members only after the watch succeeds; otherwise the locals close
// them. The thread captures shared_from_this, so the state must be owned by a shared_ptr, as
// Create arranges.
bool ServerState::StartWatcher() {
  const std::filesystem::path file = ConfigFilePath();
  platform::UniqueFd inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  platform::UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!inotify || !wake) return false;
  // The folder, not the file: editors replace the file by renaming a new one over it.
  if (inotify_add_watch(inotify.get(), file.parent_path().c_str(),
                        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE) < 0) {
    return false;
  }
  inotify_ = std::move(inotify);
  wake_ = std::move(wake);
  watcher_ = std::thread([self = shared_from_this()] { self->Watch(); });
  return true;
}

// Poll blocks on both descriptors. Any readiness of the wake descriptor ends the thread; EINTR
// retries; any other poll error also ends the watching.
void ServerState::Watch() {
  const std::string name = ConfigFilePath().filename().string();
  std::vector<char> buffer(16 * (sizeof(inotify_event) + NAME_MAX + 1));
  while (true) {
    pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    bool changed = false;
    // Drains every pending event (the nonblocking read stops when none is left), so a rename's
    // burst yields one reload. Only events that name the configuration file exactly count; the
    // ".new" file's events do not.
    while (true) {
      const ssize_t got = read(inotify_.get(), buffer.data(), buffer.size());
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        if (event->len > 0 && name == event->name) changed = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    if (changed) {
      Reload();
      Dispatch();
    }
  }
}

// Parses outside the lock and then swaps. A deleted or unreadable file yields an empty
// configuration: levels become 0 and the emitter path empty.
void ServerState::Reload() {
  DiagConfig fresh = LoadDiagConfig(ConfigFilePath()).value_or(DiagConfig{});
  std::lock_guard lock(config_mutex_);
  config_ = std::move(fresh);
}

// Reload runs before this, so handlers see the new values. Under the lock, each live handler's
// `running` count is raised and its cookie collected; the calls then run without the lock, so a
// handler may query or unadvise. A raised count keeps Unadvise from erasing the entry, so at()
// finds it.
void ServerState::Dispatch() {
  std::vector<std::uint32_t> cookies;
  {
    std::lock_guard lock(handlers_mutex_);
    for (auto& [cookie, handler] : handlers_) {
      if (handler.removed) continue;
      ++handler.running;
      cookies.push_back(cookie);
    }
  }
  for (const std::uint32_t cookie : cookies) {
    std::function<std::int32_t()> call;
    {
      std::lock_guard lock(handlers_mutex_);
      call = handlers_.at(cookie).call;
    }
    try {
      call();
    } catch (...) {
      // A handler's failure is its own; the others still hear of the change.
    }
    // After each call the count drops. A handler removed meanwhile is erased here when its last
    // call ends, and the notify wakes any Unadvise that is waiting.
    std::lock_guard lock(handlers_mutex_);
    auto& handler = handlers_.at(cookie);
    if (--handler.running == 0 && handler.removed) handlers_.erase(cookie);
    handlers_idle_.notify_all();
  }
}

// Under the lock, Stop wakes the poll and takes the thread out, so a second Stop returns early.
// The join happens outside the lock because Dispatch needs that lock.
void ServerState::Stop() {
  std::thread watcher;
  {
    std::lock_guard lock(handlers_mutex_);
    if (!watcher_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_.get(), &one, sizeof(one));
    watcher = std::move(watcher_);
  }
  // Joining the current thread would fail. When Stop runs on the watcher itself, the thread is
  // detached instead, and the thread's own reference keeps the state alive until it returns.
  if (watcher.get_id() == std::this_thread::get_id()) {
    watcher.detach();  // the last connection went away inside a handler
  } else {
    watcher.join();
  }
}

}  // namespace pw::diagconfig
