// The export frame's steps.
#include "device_session/export_frame.h"

#include <cstdarg>
#include <cstdio>

#include "debug_log/debug_log.h"
#include "devices/engine_devices.h"
#include "transport/io_object.h"

namespace pw::engine {

ExportFrame::ExportFrame(const char* name) : name_(name) { LogMessage(1, "=> %s", name); }

// The arguments text is cut to 511 characters plus the terminator.
ExportFrame::ExportFrame(const char* name, const char* arguments_format, ...) : name_(name) {
  char arguments[512];
  va_list list;
  va_start(list, arguments_format);
  // vsnprintf cuts an overlong text; the log line stays within its buffer.
  std::vsnprintf(arguments, sizeof arguments, arguments_format, list);
  va_end(list);
  LogMessage(1, "=> %s%s", name, arguments);
}

ExportFrame::~ExportFrame() {
  // Finish has already released the lock, so this runs only when Finish was skipped.
  if (!finished_) Unlock();
}

// Fetches the current transport and model on every call; both must be non-null.
bool ExportFrame::HasDevice() {
  io_ = CurrentTransport();
  model_ = CurrentModel();
  if (io_ && model_) return true;
  // Before InitializeScanner (or after TerminateDriver) there is no device to talk to.
  LogMessage(1, "%s: no scanner is open", name_.c_str());
  Fail(kPairNotConnected);
  return false;
}

bool ExportFrame::Lock() {
  if (!HasDevice()) return false;
  // locked_ is set only after IoLockStart succeeds, so Unlock never ends a lock that was not
  // taken.
  if (!io_->IoLockStart()) {
    FailFromTransport();
    return false;
  }
  locked_ = true;
  return true;
}

// Without a transport there is no error number to read, so the not-connected pair is recorded
// instead.
void ExportFrame::FailFromTransport() {
  result_ = 0;
  if (io_) {
    SetErrorStatus(io_->error());
  } else {
    SetStatusPair(kPairNotConnected);
  }
}

void ExportFrame::Fail(StatusPair pair) {
  result_ = 0;
  SetStatusPair(pair);
}

void ExportFrame::FailWithError(std::uint32_t error) {
  result_ = 0;
  SetErrorStatus(error);
}

void ExportFrame::Unlock() {
  if (locked_) {
    io_->IoLockEnd();
    locked_ = false;
  }
}

// result_ starts at 1 and only the Fail methods set it to 0; unlocking comes before the exit log.
int ExportFrame::Finish() {
  Unlock();
  finished_ = true;
  LogMessage(1, "<= %s ret=%d", name_.c_str(), result_);
  return result_;
}

}  // namespace pw::engine
