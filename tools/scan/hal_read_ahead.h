// One HAL Read at a time on a thread of its own, so that the client encodes what the last read brought while the service fills the next.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/com/hresult.h"

namespace pw::scan {

class ReadAhead {
 public:
  ReadAhead();
  // Waits for a read in flight: its buffers must not go while the service fills them.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts `read` on the reading thread; the one started before must have been waited for.
  void Start(std::function<com::HRESULT()> read);
  // The answer of the read started last, once it is back.
  com::HRESULT Wait();
  // Whether a read was started and not yet waited for.
  bool InFlight();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<com::HRESULT()> next_;
  std::optional<com::HRESULT> answer_;
  bool reading_ = false;
  bool in_flight_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace pw::scan
