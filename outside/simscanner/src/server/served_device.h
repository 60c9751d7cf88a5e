// One simulated device as the socket server shares it between its connections.
#pragma once

#include <atomic>
#include <mutex>

#include "device/scanner_device.h"

namespace pw::simscanner {

struct ServedDevice {
  explicit ServedDevice(const DeviceOptions& options) : device(options) {}
  ScannerDevice device;
  std::mutex bulk;  // one bulk exchange at a time, its slow-transfer wait included
  std::atomic<bool> plugged{true};
};

// Answers the requests of one client connection until it closes or breaks.
void ServeConnection(int fd, ServedDevice& served);

}  // namespace pw::simscanner
