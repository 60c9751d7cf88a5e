// CKELHALPW5150InProc: the COM object of coclass KELHALPW5150InProc over CKELHALScannerInProc.
#pragma once

#include "hal/inproc/module_interfaces.h"
#include "hal/kelhal.h"
#include "kel_hal_scanner_inproc.h"
#include "platform/com/aggregatable.h"
#include "platform/com/object.h"

namespace pw::hal {

// Creatable alone or as the inner object of an aggregate (`outer`).
class CKELHALPW5150InProc final
    : public com::AggregatableObject<com::DispatchNotImplemented<IKELHAL>, com::DispatchNotImplemented<IKELMemMgr>,
                                     com::DispatchNotImplemented<IKELModule>,
                                     com::DispatchNotImplemented<IKELUIModule>>,
      public CKELHALScannerInProc {
 public:
  // Passing the outer unknown to AggregatableObject is what lets this object join an aggregate;
  // the scanner state comes from CKELHALScannerInProc's own default constructor.
  explicit CKELHALPW5150InProc(com::IUnknown* outer = nullptr) : AggregatableObject(outer) {}

  // Overrides the base's null answer with this same object, which gets IKELModule from the
  // AggregatableObject list, so the base can reach the module interface.
  IKELModule* GetModuleInterface() override { return this; }

  // IKELHAL; Control is IKELModule's too.
  HRESULT LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override {
    // Goes to the base's raw_LockScanner, which checks the arguments and the service and sets
    // locked_.
    return raw_LockScanner(lPID, lpStatus, dwTimeout);
  }
  HRESULT UnlockScanner(LONG* lpStatus) override { return raw_UnlockScanner(lpStatus); }
  // Both interface slots end in the same raw_Control, whatever the code.
  HRESULT Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) override {
    return raw_Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
  }
  HRESULT Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override {
    return raw_Read(strMMRasterName, strMMMetaData, lSessionBoundary);
  }
  // IKELModule.
  HRESULT Configure(com::IUnknown* /*reserved1*/, com::IUnknown* modPrecursor, com::IUnknown* /*reserved3*/,
                    com::IUnknown* host, BSTR strSettings) override {
    // The two reserved arguments are dropped; the base gets only the precursor, the host and the
    // settings, and it refuses a non-null precursor.
    return CKELHALScannerInProc::Configure(modPrecursor, host, strSettings);
  }
  // The base reads one page through raw_Read, so a LockScanner must come first.
  HRESULT Produce(com::IUnknown* plData) override { return CKELHALScannerInProc::Produce(plData); }
  // IKELMemMgr.
  HRESULT CreateMMFile(BSTR strName, LONG lReqSize) override {
    // Both memory-manager calls become control codes sent through SendHALControl.
    return CKELHALScannerInProc::CreateMMFile(strName, lReqSize);
  }
  HRESULT ReleaseMMFile(BSTR strName) override { return CKELHALScannerInProc::ReleaseMMFile(strName); }
  // IKELUIModule.
  HRESULT DLLPath(BSTR* strDLLPath) override { return raw_DLLPath(strDLLPath); }
};

}  // namespace pw::hal
