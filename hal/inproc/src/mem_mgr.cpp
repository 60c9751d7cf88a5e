// IKELMemMgr: opening and closing a client's virtual buffer in the HAL service (codes 20 and 21).
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/log_text.h"
#include "kel_hal_scanner_inproc.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal {

namespace {
// A null BSTR reads as an empty name. The view carries its own length, so the text need not end at
// a null.
std::u16string_view Text(BSTR text) { return {text == nullptr ? u"" : text, com::SysStringLen(text)}; }
}  // namespace

HRESULT CKELHALScannerInProc::CreateMMFile(BSTR strName, LONG lReqSize) {
  support::CFuncTraceHolder trace(*this, "CreateMMFile");
  if (trace) trace->TraceMsg("strName = %s, lReqSize = %d", LogText(strName).c_str(), static_cast<int>(lReqSize));
  // The name and the requested size become the parameter document for the allocate code. The
  // temporary string lives until SendHALControl returns.
  return SendHALControl(KELHAL_CC_ALLOCATEVBUFF, AllocateVBufferParameters(Text(strName), lReqSize).c_str());
}

HRESULT CKELHALScannerInProc::ReleaseMMFile(BSTR strName) {
  support::CFuncTraceHolder trace(*this, "ReleaseMMFile");
  if (trace) trace->TraceMsg("strName = %s", LogText(strName).c_str());
  // Release sends only the name.
  return SendHALControl(KELHAL_CC_RELEASEVBUFF, ReleaseVBufferParameters(Text(strName)).c_str());
}

}  // namespace pw::hal
