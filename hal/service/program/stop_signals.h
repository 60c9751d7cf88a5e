// The service's stop control: SIGTERM and SIGINT, taken on a thread of their own.
#pragma once

#include <functional>
#include <thread>

namespace pw::hal::service {

// Blocks SIGTERM and SIGINT in the calling thread (and the threads it starts
// later) and runs `stop` on a thread of its own when one comes. Make it before
// any other thread.
// Blocks them in the calling thread and the threads it starts from now on.
void BlockStopSignals();

class StopSignals {
 public:
  explicit StopSignals(std::function<void()> stop);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::thread thread_;
};

}  // namespace pw::hal::service
