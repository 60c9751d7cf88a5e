// The scanner coclass of a program copy: the four IKELHAL bodies over one client's holder.
#pragma once

#include <cstdint>

#include "hal/kelhal.h"
#include "scanner_holder.h"

namespace pw::hal::service {

// One instance per client object. The class object of a copy makes only
// instances of the copy's own CLSID; the cross-process face owns them.
class ScannerCoclass {
 public:
  explicit ScannerCoclass(CKELHALServiceModuleT& module);
  // The final release: the holder releases its scanner object.
  ~ScannerCoclass() = default;
  ScannerCoclass(const ScannerCoclass&) = delete;
  ScannerCoclass& operator=(const ScannerCoclass&) = delete;

  HRESULT LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout);
  HRESULT UnlockScanner(LONG* lpStatus);
  HRESULT Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut);
  HRESULT Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary);

  // The client's buffer name space (the cross-process face gives each client its own).
  void SetClientBufferSpace(std::uint64_t space);
  // What the scanner object holds for the client: buffers kept open by code 20,
  // and bytes of code 16's allocator (none without a scanner object).
  std::size_t KeptBuffers();
  std::uint64_t PinnedBytes();
  CHALScannnerT& Holder() { return holder_; }

 private:
  CHALScannnerT holder_;
};

}  // namespace pw::hal::service
