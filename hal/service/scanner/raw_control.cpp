// The control-code dispatcher: argument checks, decoding of the code word, and dispatch.
#include "control_names.h"
#include "hal/control_codes.h"
#include "kel_hal_scanner_base.h"
#include "log_text.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal {

HRESULT CKELHALScannerBase::raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                        VARIANT* pvBufOut) {
  // hr is declared before the trace so that it is destroyed after it; the trace keeps its address
  // and formats whatever value the dispatch below stores.
  HRESULT hr = com::E_FAIL;  // read by the trace's exit line, so it outlives the trace
  support::CFuncTraceHolder trace(*this, "CKELHALScannerBase::raw_Control");
  if (trace) {
    trace->TraceMsg("lCC = 0x%08X, strXMLIn = \"%s\", strXMLOut = 0x%08X, pvBufIn = 0x%08X, pvBufOut = 0x%08X",
                    static_cast<unsigned>(lCC), LogText(strXMLIn).c_str(),
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(strXMLOut)),
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pvBufIn)),
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pvBufOut)));
    trace->RegisterOutParams("hr = 0x%08X", &hr, support::kOutInt32, nullptr);
  }
  hr = DispatchControl(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
  return hr;
}

HRESULT CKELHALScannerBase::DispatchControl(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                            VARIANT* pvBufOut) {
  // The two variants and the output string are required for every code, even one that uses none of
  // them, and a missing one fails before the code is decoded or logged.
  if (pvBufIn == nullptr || pvBufOut == nullptr || strXMLOut == nullptr) return com::E_FAIL;
  // Non-standard codes are answered before any logging, so only standard codes reach the info log
  // and the switch.
  if (IsNonStandardControlCode(lCC)) return com::E_NOTIMPL;
  if ((_getDataFlag() & support::kLogInfo) && GetLogObject()) {
    // The top byte of the word is logged as its flags: 0x90000001 logs flags 0x90.
    LogDataFmtInfo("STANDARD CONTROL CODE: CC: 0x%02X, Flags: 0x%02X, Value: 0x%04X", ControlCodeCommand(lCC),
                    static_cast<unsigned>(lCC) >> 24, ControlCodeValue(lCC));
  }
  const std::uint32_t cc = ControlCodeCommand(lCC);
  switch (cc) {
    case KELHAL_CC_RESERVED_1:
    case KELHAL_CC_RESERVED_2:
      return com::S_OK;
    case KELHAL_CC_OPEN_SCANNER:
      return ControlOpen();
    case KELHAL_CC_CLOSE_SCANNER:
      return ControlClose();
    case KELHAL_CC_ALLOCATE_RBLOCKS:
      return ControlAllocateBlocks(strXMLIn, strXMLOut);
    case KELHAL_CC_RELEASE_RBLOCKS:
      // Releasing the raster blocks only drops the allocator reference, without calling the LLD,
      // and it succeeds even when nothing was allocated.
      allocator_ = nullptr;
      return com::S_OK;
    case KELHAL_CC_ALLOCATEVBUFF:
      return ControlOpenVBuffer(strXMLIn);
    case KELHAL_CC_RELEASEVBUFF:
      return ControlReleaseVBuffer(strXMLIn);
    case KELHAL_CC_DISABLE_BUTTON_THREAD:
    case KELHAL_CC_ENABLE_BUTTON_THREAD:
    case KELHAL_CC_SET_PROCESS_ID:
      // The three client-state codes share one handler, which gets the decoded command to tell
      // them apart.
      return ControlClient(cc, pvBufIn);
    case KELHAL_CC_EXTRACT_HELP:
      return ControlExtractHelp(strXMLIn);
    case KELHAL_CC_PASS_THROUGH:
      return ControlPassThrough(strXMLIn, strXMLOut, pvBufIn, pvBufOut);
    default:
      // A command numbered at or below KELHAL_CC_EXTRACT_HELP that has no case of its own goes to
      // the LLD-family handler with every argument.
      if (cc <= KELHAL_CC_EXTRACT_HELP) return ControlLldFamily(cc, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
      return com::S_OK;  // 37 to 255: no operation
  }
}

}  // namespace pw::hal
