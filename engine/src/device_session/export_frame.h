// ExportFrame: what every device export does around its body (log lines, device access lock, status pair).
//
//   int PW_STDCALL LampOn() {
//     return RunDeviceExport("LampOn", [](ExportFrame& f) { return f.io().Send(...); });
//   }
//
// The frame logs "=> name" on entry, takes the device access lock, records the
// transport's error number in the status pair when the body fails, releases the
// lock on every path and logs "<= name ret=%d". Without an open scanner (no
// successful InitializeScanner) a device export fails with 155/2004.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "status/status_pair.h"

namespace pw::engine {

class CScanner;
class IoObject;

class ExportFrame {
 public:
  // Logs "=> " + name at level 1.
  explicit ExportFrame(const char* name);
  // Logs "=> " + name + the formatted arguments text (for the exports that show them).
  ExportFrame(const char* name, const char* arguments_format, ...) __attribute__((format(printf, 3, 4)));
  // Releases the lock when Finish did not run (an exception left the body).
  ~ExportFrame();
  ExportFrame(const ExportFrame&) = delete;
  ExportFrame& operator=(const ExportFrame&) = delete;

  // IoLockStart on the current transport. False when there is no open scanner
  // (155/2004) or the lock was not obtained (the transport's error); the pair is
  // recorded and the result is 0.
  bool Lock();
  // Lock's test alone: an open scanner exists (else 155/2004 is recorded).
  bool HasDevice();

  // The current scanner's transport and model; valid after HasDevice or Lock succeeded.
  IoObject& io() const { return *io_; }
  CScanner& model() const { return *model_; }

  // The body failed: result 0 and the pair from the transport's error number.
  void FailFromTransport();
  // The body failed with this pair (memory, parameter checks ...).
  void Fail(StatusPair pair);
  // The body failed with this error number (the status from the table).
  void FailWithError(std::uint32_t error);
  bool failed() const { return result_ == 0; }
  int result() const { return result_; }

  // IoLockEnd now, for a body that goes on without the device.
  void Unlock();

  // IoLockEnd (when Lock took it and Unlock did not), "<= name ret=%d", and the result.
  int Finish();

 private:

  std::string name_;
  int result_ = 1;
  bool locked_ = false;
  bool finished_ = false;
  IoObject* io_ = nullptr;
  CScanner* model_ = nullptr;
};

// The usual export: lock, body, unlock. `body(frame)` answers false when a
// command failed; unless the body recorded a pair itself, the transport's error
// number becomes the pair. Memory running out in the body gives 152/2006.
template <typename Body>
int RunDeviceExport(ExportFrame& frame, Body&& body) {
  if (frame.Lock()) {
    try {
      if (!std::forward<Body>(body)(frame) && !frame.failed()) frame.FailFromTransport();
    } catch (const std::bad_alloc&) {
      frame.Fail(kPairNoMemory);
    }
  }
  return frame.Finish();
}

template <typename Body>
int RunDeviceExport(const char* name, Body&& body) {
  ExportFrame frame(name);
  return RunDeviceExport(frame, std::forward<Body>(body));
}

}  // namespace pw::engine
