// The engine driver's session in the callers' order: initialise, select the scanner, open it; terminate on every way out.
#pragma once

#include <stdexcept>
#include <string>

#include "engine_binding.h"
#include "engine_status.h"

namespace pw::scan {

// A failed engine call, named with the engine's status pair in words.
class EngineCallError : public std::runtime_error {
 public:
  EngineCallError(const EngineExports& engine, const std::string& call);
  EngineCallError(const EngineStatus& status, const std::string& call);
  const EngineStatus& status() const { return status_; }

 private:
  EngineStatus status_;
};

class DriverSession {
 public:
  // InitializeDriver; throws EngineCallError.
  explicit DriverSession(const EngineExports& engine);
  ~DriverSession();
  DriverSession(const DriverSession&) = delete;
  DriverSession& operator=(const DriverSession&) = delete;

  // SelectDevice with the engine's device address ("usb:0x...:0x...:SERIAL"),
  // then InitializeScanner; throws EngineCallError.
  void OpenScanner(const std::string& address);
  // TerminateDriver now; throws EngineCallError when it fails.
  void Terminate();

 private:
  const EngineExports& engine_;
  bool open_ = true;
};

// The address the low-level driver hands to SelectDevice for a USB scanner;
// throws std::invalid_argument when the serial makes it too long.
std::string UsbDeviceAddress(std::uint16_t vendor_id, std::uint16_t product_id, const std::string& serial);

}  // namespace pw::scan
