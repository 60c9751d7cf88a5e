// CKELHALScanner: the scanner class of which the service makes its objects, for clients and for itself.
#pragma once

#include "kel_hal_scanner_base.h"

namespace pw::hal {

class CKELHALScanner final : public CKELHALScannerBase {
 public:
  using CKELHALScannerBase::CKELHALScannerBase;

  // The button polling of the service's own scanner comes with its device thread.
  DWORD DeviceThreadProc() override;
  bool IsFirmwareUpdateNeeded() override;
};

}  // namespace pw::hal
