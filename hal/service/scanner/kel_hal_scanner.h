// CKELHALScanner: the scanner class of which the service makes its objects, for clients and for itself.
#pragma once

#include "kel_hal_scanner_base.h"

namespace pw::hal {

class CKELHALScanner final : public CKELHALScannerBase {
 public:
  using CKELHALScannerBase::CKELHALScannerBase;
  // The device thread runs this object's body: it ends before the object goes.
  ~CKELHALScanner() override;
  CKELHALScanner(const CKELHALScanner&) = delete;
  CKELHALScanner& operator=(const CKELHALScanner&) = delete;

  // The button polling of the service's own scanner comes with its device thread.
  DWORD DeviceThreadProc() override;
  bool IsFirmwareUpdateNeeded() override;

 private:
  // Opens the button-scan application's objects for one press; true when its channel was set.
  bool SignalPress(bool button2, bool long_press, std::int32_t function);
};

}  // namespace pw::hal
