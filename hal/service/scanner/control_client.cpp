// Control codes 33 to 36: the client's registration, process id and console session, and the help extraction.
#include "console_session.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "kel_hal_scanner_base.h"
#include "platform/export.h"
#include "support/util/search_path.h"

namespace pw::hal {

namespace {
using ExtractHelpFunction = void(PW_STDCALL*)(const char16_t* source, const char16_t* destination);
constexpr const char* kKelUtilsFile = "libKELUtils.so";
constexpr const char* kExtractHelpName = "ExtractHELP";
}  // namespace

// KELHAL_CC_ENABLE_BUTTON_THREAD takes this object out of holder_'s clients without reading
// pvBufIn. The other codes need pvBufIn to be non-null and to hold a VT_UI4.
HRESULT CKELHALScannerBase::ControlClient(std::uint32_t cc, VARIANT* pvBufIn) {
  if (cc == KELHAL_CC_ENABLE_BUTTON_THREAD) {
    if (holder_ != nullptr) holder_->UnregisterClient(this);
    return com::S_OK;
  }
  if (pvBufIn->vt != com::VT_UI4) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError(cc == KELHAL_CC_SET_PROCESS_ID ? "KELHAL_CC_SET_PROCESS_ID Failed: incorrect type for Process Id"
                                                  : "KELHAL_CC_DISABLE_BUTTON_THREAD Failed: incorrect type for Process Id");
    }
    return com::E_FAIL;
  }
  if (cc == KELHAL_CC_DISABLE_BUTTON_THREAD) {
    // KELHAL_CC_DISABLE_BUTTON_THREAD registers this object with holder_ under the number it was
    // given.
    if (holder_ != nullptr) holder_->RegisterClient(this, pvBufIn->ulVal);
    return com::S_OK;
  }
  // Every other code that reaches this point records the process id and the console session active
  // at this moment, not at a later press.
  client_process_id_ = static_cast<LONG>(pvBufIn->ulVal);
  client_session_ = ActiveConsoleSessionId();
  return com::S_OK;
}

// The result is always S_OK: bad input, a missing library or a missing export all end quietly with
// nothing extracted.
HRESULT CKELHALScannerBase::ControlExtractHelp(BSTR strXMLIn) {
  support::MSXML6StoreSTL store;
  std::u16string source;
  std::u16string destination;
  if (strXMLIn == nullptr || !store.Initialize() || !store.ParseXML(strXMLIn) || !store.SeekRootNode() ||
      !store.GetString(kXPathSrc, source) || !store.GetString(kXPathDst, destination)) {
    return com::S_OK;
  }
  // The library is opened from the common files folder on each call, and both paths go in as
  // null-terminated UTF-16.
  dylib::Library utils = dylib::Library::Open(support::CommonFilesFolder() / kKelUtilsFile);
  auto extract = utils.Function<ExtractHelpFunction>(kExtractHelpName);
  if (extract != nullptr) extract(source.c_str(), destination.c_str());
  return com::S_OK;
}

}  // namespace pw::hal
