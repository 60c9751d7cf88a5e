// The two operations CKELHALScanner replaces.
#include "kel_hal_scanner.h"

namespace pw::hal {

DWORD CKELHALScanner::DeviceThreadProc() { return 0; }

bool CKELHALScanner::IsFirmwareUpdateNeeded() { return false; }

}  // namespace pw::hal
