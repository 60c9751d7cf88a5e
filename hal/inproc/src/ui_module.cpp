// IKELUIModule: the configuration panel's file beside this library.
#include "kel_hal_scanner_inproc.h"
#include "platform/com/bstr_holder.h"
#include "platform/dylib/module.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal {

HRESULT CKELHALScannerInProc::raw_DLLPath(BSTR* strDLLPath) {
  support::CFuncTraceHolder trace(*this, "raw_DLLPath");
  if (trace) {
    trace->TraceMsg("strDLLPath = 0x%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(strDLLPath)));
  }
  if (strDLLPath == nullptr) return com::E_FAIL;
  const std::filesystem::path own = dylib::CurrentModule().path;
  // Without this library's own path there is no folder to name: a failure,
  // never a success that leaves the caller's text unset.
  if (own.empty() || !own.has_parent_path()) return com::E_FAIL;
  const std::u16string folder = own.parent_path().u16string() + u"/";
  return com::Bstr(std::u16string_view(folder + ui_file_name_)).CopyTo(strDLLPath);
}

}  // namespace pw::hal
