// CKELHALScannerInProc::raw_Control: the local code 0, opening the service with code 14, and forwarding.
#include <unistd.h>

#include <memory>

#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/log_text.h"
#include "kel_hal_scanner_inproc.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_error.h"
#include "platform/com/variant.h"
#include "support/log/func_trace_holder.h"
#include "support/xml/msxml6_store_stl.h"

namespace pw::hal {

namespace {
// Keeps only the low 32 bits of the address, to fit the 0x%08X fields of the trace line.
unsigned PointerWord(const void* pointer) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}
}  // namespace

// Non-standard codes skip the local dispatch and go straight to the service. Standard codes are
// answered locally (0), open the service (14), are refused (35, above 36), or are forwarded once a
// service exists.
HRESULT CKELHALScannerInProc::raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                          VARIANT* pvBufOut) {
  support::CFuncTraceHolder trace(*this, "CKELHALScannerInProc::raw_Control");
  if (trace) {
    trace->TraceMsg("lCC = 0x%08X, strXMLIn = \"%s\", strXMLOut = 0x%08X, pvBufIn = 0x%08X, pvBufOut = 0x%08X",
                    static_cast<unsigned>(lCC), LogText(strXMLIn).c_str(), PointerWord(strXMLOut),
                    PointerWord(pvBufIn), PointerWord(pvBufOut));
  }
  // All three pointers are required for every code, even code 0, which uses only strXMLOut.
  if (strXMLOut == nullptr || pvBufIn == nullptr || pvBufOut == nullptr) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) LogFmtError("NULL argument error");
    return com::E_FAIL;
  }
  // Each forwarded call passes the caller's arguments unchanged and logs a failing HRESULT before
  // returning it.
  auto forward = [&] {
    const HRESULT hr = service_->Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
    if (com::FAILED(hr)) LogServiceFailure("Control", hr);
    return hr;
  };
  if (IsNonStandardControlCode(lCC)) {
    // A non-standard word with bit 30 set is refused here and never reaches the service.
    if ((static_cast<std::uint32_t>(lCC) & 0x40000000u) != 0) return com::E_NOTIMPL;
    if (service_ == nullptr) {
      if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) LogFmtError("No HAL Service opened");
      return com::E_FAIL;
    }
    return forward();
  }
  if ((_getDataFlag() & support::kLogInfo) && GetLogObject()) {
    LogDataFmtInfo("STANDARD CONTROL CODE: CC = 0x%02X, Flags = 0x%02X, Value = 0x%04X", ControlCodeCommand(lCC),
                    ControlCodeFlags(lCC), ControlCodeValue(lCC));
  }
  const std::uint32_t cc = ControlCodeCommand(lCC);
  if (cc == KELHAL_CC_GET_SCANNERS) {
    // Answered here, without a service: the list of the service's coclasses.
    return com::Bstr(std::u16string_view(HalIdListDocument())).CopyTo(strXMLOut);
  }
  if (cc == KELHAL_CC_OPEN_SCANNER) return OpenService(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
  // 35 is the object's own to send; 37 and above are no codes of this HAL.
  if (cc == KELHAL_CC_SET_PROCESS_ID || cc > KELHAL_CC_EXTRACT_HELP) return com::E_NOTIMPL;
  // Before code 14 has opened a service, standard codes give E_NOTIMPL, while non-standard codes
  // give E_FAIL.
  if (service_ == nullptr) return com::E_NOTIMPL;
  return forward();
}

// The root element's text is parsed as the service CLSID and stored in service_clsid_. A
// local-server instance is created only if none is held yet, and code 35 is sent to it with this
// process's id. Then the caller's code 14 is passed through.
HRESULT CKELHALScannerInProc::OpenService(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                          VARIANT* pvBufOut) {
  auto error = [&](const char* text, const std::u16string* clsid = nullptr) {
    if (!(_getFeatureFlag() & support::kLogError) || !GetLogObject()) return;
    if (clsid == nullptr) {
      LogFmtError("%s", text);
    } else {
      LogFmtError(text, LogText(*clsid).c_str());
    }
  };
  auto store = std::make_unique<support::MSXML6StoreSTL>();
  if (!store->Initialize()) {
    error("Couldn't create an IXMLObj");
    return com::E_FAIL;
  }
  HRESULT result = com::S_OK;
  std::u16string clsid_text;
  // A null strXMLIn is parsed as an empty document. The parse result itself is ignored: a failed
  // parse shows up when the root node cannot be sought.
  const std::u16string document(strXMLIn == nullptr ? u"" : std::u16string_view(strXMLIn, com::SysStringLen(strXMLIn)));
  static_cast<void>(store->ParseXML(document.c_str()));
  if (!store->SeekRootNode()) {
    error("Couldn't seek to XML root");
    result = com::E_FAIL;
  } else if (!store->GetContextText(clsid_text) ||
             com::FAILED(com::CLSIDFromString(clsid_text.c_str(), &service_clsid_))) {
    error("Couldn't parse a CLSID from XML");
    result = com::E_FAIL;
  } else {
    // With a service already open, the new CLSID is still parsed and stored, but the existing
    // service receives code 14.
    if (service_ == nullptr) {
      com::ComPtr<IKELHAL> created;
      result = com::CoCreateInstance(service_clsid_, nullptr, com::CLSCTX_LOCAL_SERVER, IKELHAL::kIid,
                                     created.PutVoid());
      if (com::SUCCEEDED(result)) {
        service_ = created;
        com::Bstr ignored;
        VARIANT pid;
        com::VariantInit(&pid);
        pid.vt = com::VT_UI4;
        pid.ulVal = static_cast<std::uint32_t>(::getpid());
        VARIANT nothing;
        com::VariantInit(&nothing);
        result = service_->Control(KELHAL_CC_SET_PROCESS_ID, nullptr, ignored.Put(), &pid, &nothing);
        com::VariantClear(&pid);
        com::VariantClear(&nothing);
      }
      // The check is against S_OK, not SUCCEEDED, so a positive status such as KELHAL_S_LLD_FAILED
      // also stops code 14 from being forwarded.
      if (result != com::S_OK) error("Couldn't CoCreate a \"%s\"", &clsid_text);
    }
    if (result == com::S_OK) {
      if ((_getFeatureFlag() & support::kLogInfo) && GetLogObject()) {
        LogFmtInfo("HAL Service Opened - \"%s\"", LogText(clsid_text).c_str());
      }
      result = service_->Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
      if (com::FAILED(result)) LogServiceFailure("Control", result);
    }
  }
  // Reached on every path after a successful Initialize, including the parse failures above.
  store->Uninitialize();
  return result;
}

// Sends one code with empty VARIANTs through raw_Control. CheckHr turns a failing HRESULT into an
// exception, which is caught and logged, and that HRESULT is returned.
HRESULT CKELHALScannerInProc::SendHALControl(std::uint32_t control_code, const char16_t* xml_in) {
  support::CFuncTraceHolder trace(*this, "SendHALControl");
  com::Bstr text_in(xml_in);
  com::Bstr text_out;
  VARIANT in;
  VARIANT out;
  com::VariantInit(&in);
  com::VariantInit(&out);
  if (trace) {
    trace->TraceMsg("lControlCode = [0x%08X], strXMLIn=%s, pstrXMLOut=[0x%08X], pvBufIn=[0x%08X], pvBufOut=[0x%08X]",
                    control_code, LogText(text_in.Get()).c_str(), PointerWord(&text_out), PointerWord(&in),
                    PointerWord(&out));
  }
  // The call goes through the raising wrapper: a failed answer is caught here, logged and returned.
  const HRESULT result = com::CatchAtBoundary(
      [&] { return com::CheckHr(raw_Control(static_cast<LONG>(control_code), text_in.Get(), text_out.Put(), &in, &out)); },
      [&](const std::exception& caught) {
        if (!(_getFeatureFlag() & support::kLogError) || !GetLogObject()) return;
        const auto* error = dynamic_cast<const com::ComError*>(&caught);
        LogFmtError("SendHALControl Exception caught. Error = 0x%08X, Description: %s",
                     static_cast<unsigned>(error != nullptr ? error->Error() : com::E_FAIL),
                     error != nullptr ? error->Description().c_str() : caught.what());
      });
  // Any XML the code answered with is logged as a warning and then dropped, since no caller
  // receives it.
  if (!text_out.IsNull() && (_getFeatureFlag() & support::kLogWarning) && GetLogObject()) {
    LogFmtWarn("SendHALControl losing orphaned XML output: %s", LogText(text_out.Get()).c_str());
  }
  com::VariantClear(&in);
  com::VariantClear(&out);
  return result;
}

}  // namespace pw::hal
