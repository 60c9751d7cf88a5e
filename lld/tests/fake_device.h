// The PW5150 device object over the fake engine: installed, online, opened and locked in this process.
#pragma once

#include <memory>
#include <string>

#include "fake_script.h"
#include "lld/scanner_lld.h"
#include "platform/sync/named_event.h"

namespace pw::lld::testing {

// A program that uses this lives in the folder of the fake engine variant it
// drives: the process's engine binding loads libPW5150.so from there.
// The device's thread wait is a minute, not the model's 2 s, so that a
// calibration start does not depend on how soon a busy machine runs its worker.
class FakeDevice {
 public:
  // Installs `serial` in the registry, sets its device-online event and scripts
  // the records the open reads. Nothing is opened yet.
  explicit FakeDevice(const std::string& serial);
  ~FakeDevice();

  // Opens and locks (4-byte input); the driver's code.
  std::uint32_t OpenAndLock();
  CScannerLLD& device() { return *device_; }
  const std::u16string& path() const { return path_; }
  fake::Script& script() { return fake::Script::Get(); }

  // The feeder answers "paper loaded" to the next `checks` media checks and
  // "empty" after them (a job checks once at its start and once per sheet).
  void FeederChecks(int checks);
  // The engine's next image: `lines` whole lines of the current window, each
  // byte its line number's low byte.
  void AddImage(std::uint32_t lines);

 private:
  std::u16string path_;
  platform::sync::NamedEvent online_;
  std::unique_ptr<CScannerLLD> device_;
};

}  // namespace pw::lld::testing
