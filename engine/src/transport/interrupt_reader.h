// The button interrupt pipe: one outstanding read on its own device file, kept between polls.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/stillimage/device_file.h"

namespace pw::engine {

// Stands in for an overlapped interrupt read: the file stays open while a read is
// "pending" and each poll waits a short while on it; the device keeps a report
// that arrives between polls for the next one.
class InterruptReader {
 public:
  enum class Poll {
    Report,    // a report arrived (copied out); the read is idle again
    Pending,   // none yet; the read stays pending
    Dropped,   // the device failed the read; it was cancelled (no buttons)
    Failed,    // any other failure; the read was closed
  };

  bool pending() const;
  // Opens the device file for a new read; the Windows error when it cannot be opened.
  std::uint32_t Start(const std::string& path);
  // Waits up to wait_ms for the pending read.
  Poll Wait(std::uint32_t wait_ms, stillimage::InterruptReport& report, std::uint32_t& system_error);
  // Ends the pending read from any thread and closes the file.
  void Cancel();

 private:
  std::mutex poll_mutex_;
  mutable std::mutex mutex_;
  std::shared_ptr<stillimage::DeviceFile> file_;
};

}  // namespace pw::engine
