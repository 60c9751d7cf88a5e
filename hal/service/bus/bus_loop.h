// The bus connection's own thread: it alone touches the connection, and runs work other threads hand it.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/unique_fd.h"

namespace pw::hal::service {

class BusLoop {
 public:
  // Connects to the stack's bus (the private one when configured); throws
  // sdbus::Error when it cannot.
  BusLoop();
  ~BusLoop();
  BusLoop(const BusLoop&) = delete;
  BusLoop& operator=(const BusLoop&) = delete;

  sdbus::IConnection& Connection() { return *connection_; }
  // Runs `work` on the bus thread after the current dispatch (also from the bus thread itself).
  void Post(std::function<void()> work);
  // Runs `work` on the bus thread once `when` has come; work due at the same
  // time runs in the order it was handed over.
  void PostAt(std::chrono::steady_clock::time_point when, std::function<void()> work);
  // `lost` runs on the bus thread when the connection breaks; the thread then ends.
  void Start(std::function<void()> lost);
  // Ends the thread; work still queued is dropped.
  void Stop();

 private:
  void Run();
  // Wakes the bus thread's wait, unless it is the caller.
  void Wake();
  void RunQueued();
  void RunDue();
  // Milliseconds until the first timed work is due (-1: none), at most `limit_ms` (-1: no limit).
  int NextDueInMs(int limit_ms);

  std::unique_ptr<sdbus::IConnection> connection_;
  platform::UniqueFd wake_;
  std::mutex queue_lock_;
  std::deque<std::function<void()>> queue_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timed_;
  bool stopping_ = false;
  std::function<void()> lost_;
  std::thread thread_;
};

// A connection to the stack's bus: $PW5150_BUS_ADDRESS, else the bus that
// activated this process ($DBUS_STARTER_ADDRESS), else the system bus.
std::unique_ptr<sdbus::IConnection> ConnectToStackBus();

}  // namespace pw::hal::service
