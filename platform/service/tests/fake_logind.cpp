// The test logind: its objects, its signals and the thread that serves them.
#include "fake_logind.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace pw::platform::service::testing {

namespace {
// Interface names of logind's Manager, Seat and Session objects, used by every registration and
// emission below.
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSeat = "org.freedesktop.login1.Seat";
constexpr const char* kSession = "org.freedesktop.login1.Session";
}  // namespace

FakeLogind::FakeLogind(const std::string& address, const std::map<std::string, bool>& sessions,
                       const std::string& active)
    : connection_(sdbus::createSessionBusConnectionWithAddress(address)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      active_(active) {
  // The objects are registered here on the caller's thread, before the bus thread exists, so they
  // need no Do.
  manager_ = sdbus::createObject(*connection_, "/org/freedesktop/login1");
  using Listed = sdbus::Struct<std::string, std::uint32_t, std::string, std::string, sdbus::ObjectPath>;
  // ListSessions runs on the bus thread, and only that thread changes sessions_ between the
  // constructor and the destructor's join, so it reads the map without a lock. Each entry is (id,
  // uid 1000, "user", seat, path). A remote session gets an empty seat and a local one gets
  // "seat0", so {"r1", true} lists as ("r1", 1000, "user", "", ".../session/r1").
  manager_->registerMethod("ListSessions").onInterface(kManager).implementedAs([this] {
    std::vector<Listed> listed;
    for (const auto& [id, session] : sessions_) {
      listed.push_back(sdbus::make_struct(id, std::uint32_t{1000}, std::string("user"),
                                          std::string(session.remote ? "" : "seat0"),
                                          sdbus::ObjectPath(SessionPath(id))));
    }
    return listed;
  });
  manager_->registerSignal("PrepareForSleep").onInterface(kManager).withParameters<bool>();
  manager_->registerSignal("SessionNew").onInterface(kManager).withParameters<std::string, sdbus::ObjectPath>();
  manager_->registerSignal("SessionRemoved").onInterface(kManager).withParameters<std::string, sdbus::ObjectPath>();
  manager_->finishRegistration();

  seat_ = sdbus::createObject(*connection_, "/org/freedesktop/login1/seat/seat0");
  // The getter reads active_ on each call, so a Get after SetActive sees the new id. An empty id
  // answers ("", "/").
  seat_->registerProperty("ActiveSession").onInterface(kSeat).withGetter([this] {
    return sdbus::make_struct(active_, sdbus::ObjectPath(active_.empty() ? "/" : SessionPath(active_)));
  });
  seat_->finishRegistration();

  // Sessions given to the constructor get objects but no SessionNew signal.
  for (const auto& [id, remote] : sessions) AddSessionObject(id, remote);

  thread_ = std::thread([this] { Run(); });
  // The name is requested last, so a client that sees org.freedesktop.login1 appear already finds
  // the Manager, seat0 and the initial session objects.
  Do([this] { connection_->requestName("org.freedesktop.login1"); });
}

// Setting stopping_ and then writing the eventfd wakes Serve out of poll. It sees the flag and
// returns, and Run runs whatever was queued before join returns. The objects are dropped before
// the connection, which as the first member is destroyed last.
FakeLogind::~FakeLogind() {
  {
    std::lock_guard lock(queue_lock_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof(one));
  thread_.join();
  sessions_.clear();
  seat_.reset();
  manager_.reset();
}

// This runs on the constructor's thread before the bus thread starts, and afterwards only inside
// Do. The Remote getter keeps its own copy of the flag.
void FakeLogind::AddSessionObject(const std::string& id, bool remote) {
  auto object = sdbus::createObject(*connection_, SessionPath(id));
  object->registerProperty("Remote").onInterface(kSession).withGetter([remote] { return remote; });
  object->registerSignal("Lock").onInterface(kSession);
  object->registerSignal("Unlock").onInterface(kSession);
  object->finishRegistration();
  sessions_[id] = Session{remote, std::move(object)};
}

void FakeLogind::PrepareForSleep(bool going_to_sleep) {
  Do([&] { manager_->emitSignal("PrepareForSleep").onInterface(kManager).withArguments(going_to_sleep); });
}

void FakeLogind::AddSession(const std::string& id, bool remote) {
  // The session object exists before SessionNew goes out, so a client reacting to the signal can
  // already read Remote.
  Do([&] {
    AddSessionObject(id, remote);
    manager_->emitSignal("SessionNew").onInterface(kManager).withArguments(id, sdbus::ObjectPath(SessionPath(id)));
  });
}

void FakeLogind::RemoveSession(const std::string& id) {
  // As logind does, the object is gone before the news goes out.
  Do([&] {
    sessions_.erase(id);
    manager_->emitSignal("SessionRemoved").onInterface(kManager).withArguments(id, sdbus::ObjectPath(SessionPath(id)));
  });
}

void FakeLogind::SetActive(const std::string& id) {
  Do([&] {
    active_ = id;
    // Setting the same id again emits the signal again; the fake does no deduplication.
    seat_->emitPropertiesChangedSignal(kSeat, {"ActiveSession"});
  });
}

void FakeLogind::Lock(const std::string& id) {
  // For an unknown id, sessions_.at throws std::out_of_range, and Do rethrows it to the caller.
  Do([&] { sessions_.at(id).object->emitSignal("Lock").onInterface(kSession); });
}

void FakeLogind::Unlock(const std::string& id) {
  Do([&] { sessions_.at(id).object->emitSignal("Unlock").onInterface(kSession); });
}

// work and done are captured by reference, which holds because the caller blocks in finished.get()
// until the bus thread has run the wrapper. The stopping_ check and the push share the lock that
// Run takes to set its final flag. So work is either queued before Run's last RunQueued or refused
// here, never left waiting.
void FakeLogind::Do(std::function<void()> work) {
  std::promise<void> done;
  auto finished = done.get_future();
  {
    std::lock_guard lock(queue_lock_);
    if (stopping_) throw std::runtime_error("the fake logind has stopped");
    queue_.push_back([&] {
      try {
        work();
        done.set_value();
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
  }
  const std::uint64_t one = 1;
  // The eventfd adds up the writes, and one read in Serve resets the count however many came.
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof(one));
  finished.get();
}

void FakeLogind::RunQueued() {
  std::deque<std::function<void()>> taken;
  {
    std::lock_guard lock(queue_lock_);
    // The batch is swapped out under the lock and run without it, so other threads can queue more
    // meanwhile; those wait for the next pass.
    taken.swap(queue_);
  }
  for (auto& work : taken) work();  // each reports its own failure to its caller
}

void FakeLogind::Run() {
  Serve();
  // Work that came too late fails instead of waiting for ever.
  {
    std::lock_guard lock(queue_lock_);
    stopping_ = true;
  }
  RunQueued();
}

void FakeLogind::Serve() {
  try {
    for (;;) {
      // Drains every message the library has before running queued work and sleeping.
      while (connection_->processPendingRequest()) {
      }
      RunQueued();
      {
        std::lock_guard lock(queue_lock_);
        if (stopping_) return;
      }
      const auto data = connection_->getEventLoopPollData();
      // poll sleeps until the bus fd (with the library's own timeout) or the eventfd is ready.
      pollfd fds[2] = {{data.fd, static_cast<short>(data.events), 0}, {wake_.get(), POLLIN, 0}};
      ::poll(fds, 2, data.getPollTimeout());
      // A hung-up or failed connection ends serving, and Run then refuses further work.
      if (fds[0].revents & (POLLHUP | POLLERR)) return;
      std::uint64_t count = 0;
      // The eventfd is nonblocking, so when poll woke for bus traffic alone this read fails
      // instead of blocking.
      [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof(count));
    }
  } catch (const sdbus::Error&) {
    // The bus went away under the fake; its owner finds out by its next call.
  }
}

}  // namespace pw::platform::service::testing
