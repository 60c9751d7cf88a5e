// The process-wide reading flag: set by a Read, it makes every connect answer busy until its owner lets go.
#pragma once

namespace pw::hal {

class CKELHALScannerBase;

// The owner is the scanner object whose Read set the flag (not a process id,
// which two scanner objects of one client share and a later process may reuse).
class ReadingFlag {
 public:
  static void MarkReading(const CKELHALScannerBase* owner);
  static bool IsSet();
  // Clears the flag when `owner` holds it.
  static void ClearIfOwner(const CKELHALScannerBase* owner);
};

}  // namespace pw::hal
