// The engine driver's session in the callers' order: initialise, select the scanner, open it; terminate on every way out.
#include "driver_session.h"

#include <cstdio>

#include "engine_status.h"

namespace pw::scan {

EngineCallError::EngineCallError(const EngineExports& engine, const std::string& call)
    : EngineCallError(ReadEngineStatus(engine), call) {}

namespace {

// A scanner another program holds is a state the user waits out, not a fault
// of the call that met it: it reads alike on every path and at every step.
std::string CallFailure(const EngineStatus& status, const std::string& call) {
  if (status.error == kScannerInUseError) return DescribeStatus(status);
  return call + " failed: " + DescribeStatus(status);
}

}  // namespace

EngineCallError::EngineCallError(const EngineStatus& status, const std::string& call)
    : std::runtime_error(CallFailure(status, call)), status_(status) {}

DriverSession::DriverSession(const EngineExports& engine) : engine_(engine) {
  if (engine_.InitializeDriver() == 0) {
    open_ = false;
    throw EngineCallError(engine_, "InitializeDriver");
  }
}

DriverSession::~DriverSession() {
  if (open_) engine_.TerminateDriver();
}

void DriverSession::OpenScanner(const std::string& address) {
  if (engine_.SelectDevice(address.c_str()) == 0) throw EngineCallError(engine_, "SelectDevice");
  if (engine_.InitializeScanner() == 0) throw EngineCallError(engine_, "InitializeScanner");
}

void DriverSession::Terminate() {
  open_ = false;
  if (engine_.TerminateDriver() == 0) throw EngineCallError(engine_, "TerminateDriver");
}

std::string UsbDeviceAddress(std::uint16_t vendor_id, std::uint16_t product_id, const std::string& serial) {
  char address[pw5150::kDeviceAddressMaxLength + 1];
  const int length = std::snprintf(address, sizeof address, "usb:0x%3x:0x%3x:%s", vendor_id, product_id, serial.c_str());
  if (length < 0 || static_cast<std::size_t>(length) > pw5150::kDeviceAddressMaxLength) {
    throw std::invalid_argument("the serial is too long for a device address");
  }
  return address;
}

}  // namespace pw::scan
