// The four IKELHAL bodies of the scanner coclass: sweep where asked, then forward to the scanner object.
#include "scanner_coclass.h"

#include "hal/control_codes.h"
#include "service_module.h"

namespace pw::hal::service {

ScannerCoclass::ScannerCoclass(CKELHALServiceModuleT& module) : holder_(module) { holder_.CreateScanner(); }

void ScannerCoclass::SetClientBufferSpace(std::uint64_t space) {
  if (auto scanner = holder_.Scanner()) scanner->SetClientBufferSpace(space);
}

std::size_t ScannerCoclass::KeptBuffers() {
  const auto scanner = holder_.Scanner();
  return scanner ? scanner->KeptBufferCount() : 0;
}

std::uint64_t ScannerCoclass::PinnedBytes() {
  const auto scanner = holder_.Scanner();
  return scanner ? scanner->AllocatedBytes() : 0;
}

// A holder without scanner object (never made, or swept) touches nothing and
// answers as a scanner without LLD does.
HRESULT ScannerCoclass::LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
  holder_.Module().SweepDeadClients();
  const auto scanner = holder_.Scanner();
  return scanner ? scanner->raw_LockScanner(lPID, lpStatus, dwTimeout) : com::E_FAIL;
}

HRESULT ScannerCoclass::UnlockScanner(LONG* lpStatus) {
  const auto scanner = holder_.Scanner();
  return scanner ? scanner->raw_UnlockScanner(lpStatus) : com::E_FAIL;
}

HRESULT ScannerCoclass::Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) {
  if (lCC == KELHAL_CC_OPEN_SCANNER) holder_.Module().SweepDeadClients();
  const auto scanner = holder_.Scanner();
  return scanner ? scanner->raw_Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut) : com::E_FAIL;
}

HRESULT ScannerCoclass::Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
  const auto scanner = holder_.Scanner();
  return scanner ? scanner->raw_Read(strMMRasterName, strMMMetaData, lSessionBoundary) : com::E_FAIL;
}

}  // namespace pw::hal::service
