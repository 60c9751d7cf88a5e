// The button interrupt pipe's outstanding read.
#include "transport/interrupt_reader.h"

#include "platform/win_error.h"

namespace pw::engine {

bool InterruptReader::pending() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

// The file is opened before mutex_ is taken; on an error file_ keeps whatever it held, and on
// success any earlier file_ is replaced.
std::uint32_t InterruptReader::Start(const std::string& path) {
  std::unique_ptr<stillimage::DeviceFile> file;
  const std::uint32_t error = stillimage::OpenDeviceFile(path, file);
  if (error != win::ERROR_SUCCESS) return error;
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  return win::ERROR_SUCCESS;
}

InterruptReader::Poll InterruptReader::Wait(std::uint32_t wait_ms, stillimage::InterruptReport& report,
                                            std::uint32_t& system_error) {
  // One poll at a time reads the pipe; Cancel may still end it from any thread.
  std::lock_guard poll(poll_mutex_);
  // Holding its own reference lets ReadInterrupt run without mutex_, so Cancel can swap file_ out
  // and cancel this read while the file stays alive.
  std::shared_ptr<stillimage::DeviceFile> file;
  {
    std::lock_guard lock(mutex_);
    file = file_;
  }
  if (!file) {
    system_error = win::ERROR_OPERATION_ABORTED;
    return Poll::Failed;
  }
  system_error = file->ReadInterrupt(report, wait_ms);
  Poll result = Poll::Failed;
  switch (system_error) {
    case win::ERROR_SUCCESS: result = Poll::Report; break;
    // A time-out leaves file_ untouched, so the same read stays pending for the next poll.
    case win::ERROR_SEM_TIMEOUT: return Poll::Pending;
    case win::ERROR_GEN_FAILURE: result = Poll::Dropped; break;
    default: break;
  }
  std::lock_guard lock(mutex_);
  // Report, Dropped and Failed all end the read, but only if file_ is still the polled file; a
  // Start made meanwhile keeps its new file.
  if (file_ == file) file_.reset();
  return result;
}

void InterruptReader::Cancel() {
  std::shared_ptr<stillimage::DeviceFile> file;
  {
    std::lock_guard lock(mutex_);
    file.swap(file_);
  }
  // The cancel runs outside mutex_, after file_ is already empty, so pending() reports false at
  // once.
  if (file) file->CancelInterrupt();
}

}  // namespace pw::engine
