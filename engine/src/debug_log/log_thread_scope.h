// LogThreadScope: a worker thread's slot in the debug log, held for the thread's body.
#pragma once

#include <cstdint>

#include "debug_log/debug_log.h"

namespace pw::engine {

// The scan job's worker threads each hold one, so that their lines are
// indented by their slot for as long as they run and the slot is freed on
// every way out.
class LogThreadScope {
 public:
  LogThreadScope() : thread_id_(CurrentLogThreadId()) { RegisterLogThread(thread_id_); }
  ~LogThreadScope() { UnregisterLogThread(thread_id_); }
  LogThreadScope(const LogThreadScope&) = delete;
  LogThreadScope& operator=(const LogThreadScope&) = delete;

 private:
  std::uint64_t thread_id_;
};

}  // namespace pw::engine
