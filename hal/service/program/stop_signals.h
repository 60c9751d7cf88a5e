// The signals a daemon gets, taken on a thread of their own: SIGTERM and SIGINT are the service's stop control, SIGHUP is ignored.
#pragma once

#include <thread>

#include "platform/service/service_control.h"

namespace pw::hal::service {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread and the threads it
// starts from now on. Call it before any other thread starts.
void BlockStopSignals();

// Hands SIGTERM (systemd's stop, kill's default) and SIGINT (Ctrl+C when the
// program runs in a terminal) to `handler` as the stop control; the service
// then cleans up as it would on any stop. SIGHUP, which a daemon gets when its
// terminal goes away, is taken and ignored: the service outlives the session
// that started it. Signals that come after a stop go to the handler again.
class StopSignals {
 public:
  explicit StopSignals(platform::service::ControlHandler handler);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::thread thread_;
};

}  // namespace pw::hal::service
