// The two operations CKELHALScanner replaces, and the end of its device thread.
#include "kel_hal_scanner.h"

bool pw::hal::CKELHALScanner::IsFirmwareUpdateNeeded() { return false; }

pw::hal::CKELHALScanner::~CKELHALScanner() {
  if (DeviceThreadRuns()) StopOwnDeviceThread();
}
