// The bus thread: polls the connection and a wake-up descriptor, and runs posted work between dispatches.
#include "bus_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "bus_name.h"

namespace pw::hal::service {

namespace {

// The loop whose thread this is, if any.
thread_local const BusLoop* running_here = nullptr;

}  // namespace

std::unique_ptr<sdbus::IConnection> ConnectToStackBus() {
  std::string address = bus::BusAddress();
  // A copy the bus activated serves the bus that started it.
  if (const char* starter = std::getenv("DBUS_STARTER_ADDRESS"); address.empty() && starter != nullptr) {
    address = starter;
  }
  return address.empty() ? sdbus::createSystemBusConnection() : sdbus::createSessionBusConnectionWithAddress(address);
}

BusLoop::BusLoop() : connection_(ConnectToStackBus()), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!wake_) throw sdbus::Error("com.lumora.KELHAL.Error.Setup", "no wake-up descriptor");
}

BusLoop::~BusLoop() { Stop(); }

void BusLoop::Start(std::function<void()> lost) {
  lost_ = std::move(lost);
  thread_ = std::thread([this] {
    running_here = this;
    try {
      Run();
    } catch (const sdbus::Error&) {
      if (lost_) lost_();
    }
  });
}

void BusLoop::Stop() {
  {
    std::lock_guard lock(queue_lock_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof(one));
  if (thread_.joinable()) thread_.join();
}

void BusLoop::Post(std::function<void()> work) {
  {
    std::lock_guard lock(queue_lock_);
    queue_.push_back(std::move(work));
  }
  Wake();
}

void BusLoop::PostAt(std::chrono::steady_clock::time_point when, std::function<void()> work) {
  {
    std::lock_guard lock(queue_lock_);
    timed_.emplace(when, std::move(work));
  }
  Wake();
}

void BusLoop::Wake() {
  // The bus thread looks at its work before it waits again: work it hands
  // itself (every refusal of a flood) costs no system call.
  if (running_here == this) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof(one));
}

void BusLoop::RunDue() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queue_lock_);
      if (timed_.empty() || timed_.begin()->first > std::chrono::steady_clock::now()) return;
      work = std::move(timed_.begin()->second);
      timed_.erase(timed_.begin());
    }
    work();
  }
}

int BusLoop::NextDueInMs(int limit_ms) {
  std::lock_guard lock(queue_lock_);
  if (timed_.empty()) return limit_ms;
  const auto left = timed_.begin()->first - std::chrono::steady_clock::now();
  // Rounded up: waking before the time would only poll again.
  const auto ms = std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count());
  if (limit_ms >= 0 && ms >= limit_ms) return limit_ms;
  return static_cast<int>(std::min<std::int64_t>(ms, 60'000));
}

void BusLoop::RunQueued() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queue_lock_);
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void BusLoop::Run() {
  for (;;) {
    while (connection_->processPendingRequest()) RunQueued();
    RunDue();
    // Also what the due work handed over: nothing the thread gives itself waits for a wake-up.
    RunQueued();
    {
      std::lock_guard lock(queue_lock_);
      if (stopping_) return;
    }
    const auto data = connection_->getEventLoopPollData();
    int timeout_ms = -1;
    if (data.timeout_usec != UINT64_MAX) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const std::uint64_t now_usec =
          static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
      timeout_ms = data.timeout_usec <= now_usec ? 0 : static_cast<int>((data.timeout_usec - now_usec + 999) / 1000);
    }
    timeout_ms = NextDueInMs(timeout_ms);
    pollfd fds[2] = {{data.fd, data.events, 0}, {wake_.get(), POLLIN, 0}};
    ::poll(fds, 2, timeout_ms);
    if (fds[0].revents & (POLLHUP | POLLERR)) throw sdbus::Error("org.freedesktop.DBus.Error.Disconnected", "bus gone");
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof(count));
    }
  }
}

}  // namespace pw::hal::service
