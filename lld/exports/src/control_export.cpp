// The Control export: flag checks, dispatch to the device-less codes or the device object, and the result document.
#include <new>
#include <optional>

#include "lld/control_codes.h"
#include "lld/deviceless_codes.h"
#include "lld/export_functions.h"
#include "lld/device_list.h"
#include "lld/lld_errors.h"
#include "lld/lld_exports.h"
#include "lld/lld_log_block.h"
#include "lld/open_close.h"
#include "lld/result_xml.h"
#include "platform/com/com_error.h"
#include "platform/export.h"

namespace pw::lld {
namespace {

// Each flag bit in the code requires its argument, and the first one missing gives
// LLD_E_INVALID_PARAMETER.
std::uint32_t CheckFlags(std::uint32_t code, const char16_t* strIn, com::BSTR* pstrOut, void* pIn,
                         std::size_t stSizeIn, void* pOut, std::size_t* pstOutBuffSize) {
  if ((code & LLD_CC_XML_IN) != 0 && strIn == nullptr) return LLD_E_INVALID_PARAMETER;
  if ((code & LLD_CC_XML_OUT) != 0 && pstrOut == nullptr) return LLD_E_INVALID_PARAMETER;
  if ((code & LLD_CC_BUF_IN) != 0 && (pIn == nullptr || stSizeIn == 0)) return LLD_E_INVALID_PARAMETER;
  // An output buffer also needs a nonzero capacity, since the open code writes the handle into it.
  if ((code & LLD_CC_BUF_OUT) != 0 && (pOut == nullptr || pstOutBuffSize == nullptr || *pstOutBuffSize == 0)) {
    return LLD_E_INVALID_PARAMETER;
  }
  return LLD_OK;
}

// Reached for codes without LLD_CC_DEVICE; any code not listed here answers LLD_E_NOT_IMPLEMENTED.
std::uint32_t DispatchDeviceLess(std::uint32_t code, const char16_t* strIn, com::BSTR* pstrOut, void* pOut,
                                 std::size_t* pstOutBuffSize) {
  switch (code) {
    case LLD_CC_GET_DEVICE_LIST:
      return GetDeviceList(pstrOut);
    case LLD_CC_GET_NAMESPACE_LIST:
      return GetNamespaceList(pstrOut);
    case LLD_CC_GET_SCHEMA:
      return GetSchema(strIn, pstrOut);
    case LLD_CC_OPEN_DEVICE:
      return OpenDevice(strIn, pOut, pstOutBuffSize);
    default:
      return LLD_E_NOT_IMPLEMENTED;
  }
}

// The supported settings stay readable without a device (no handle, an
// unknown one, or one in use).
std::uint32_t SupportedSettingsFallback(std::uint32_t code, com::BSTR* pstrOut, std::uint32_t result) {
  // Only a failed GET_SUPPORTED with an output pointer is rescued; otherwise, or when the resource
  // cannot be loaded, the original failure code stands.
  if (code != LLD_CC_GET_SUPPORTED || pstrOut == nullptr) return result;
  com::Bstr document;
  if (!CKELBaseLLD::GetXMLfromResources(IDR_XML_SUPPORTED_SETTINGS, document)) {
    ApiLogError("default GetSupportedSettings GetXMLfromResources(IDR_XML_SUPPORTED_SETTINGS) failed");
    return result;
  }
  *pstrOut = document.Detach();
  return LLD_OK;
}

std::int32_t ControlCall(void* pvDevHandle, std::uint32_t code, const char16_t* strIn, com::BSTR* pstrOut, void* pIn,
                         std::size_t stSizeIn, void* pOut, std::size_t* pstOutBuffSize, com::BSTR* pstrResult) {
  // The lease is declared first, so it is destroyed after *pstrResult is built, and the device
  // stays locked while GetLastError asks it for its text.
  std::optional<DeviceLease> lease;
  std::uint32_t result = LLD_OK;
  // A failed lock, from an unknown handle or one in use, skips the flag checks and keeps its own
  // code.
  if ((code & LLD_CC_DEVICE) != 0) result = lease.emplace(pvDevHandle).result();
  CKELBaseLLD* device = lease ? lease->get() : nullptr;
  if (result == LLD_OK) result = CheckFlags(code, strIn, pstrOut, pIn, stSizeIn, pOut, pstOutBuffSize);

  if (result != LLD_OK) {
    result = SupportedSettingsFallback(code, pstrOut, result);
  } else if (code == LLD_CC_CLOSE_DEVICE) {
    result = CloseDevice(device);
    // CloseDevice has destroyed the object, so the lease must not unlock it and GetLastError must
    // not use it.
    lease->Forget();
    device = nullptr;
  } else if (device != nullptr) {
    // Allocation and COM errors from the device become LLD_E_OUT_OF_MEMORY; any other exception
    // reaches the catch-all in Control.
    try {
      result = device->DoControlCode(code, strIn, pstrOut, pIn, stSizeIn, pOut, pstOutBuffSize);
    } catch (const std::bad_alloc&) {
      result = LLD_E_OUT_OF_MEMORY;
    } catch (const com::ComError&) {
      result = LLD_E_OUT_OF_MEMORY;
    }
  } else {
    // Reached for a valid code without LLD_CC_DEVICE, since no lease was taken for it.
    result = DispatchDeviceLess(code, strIn, pstrOut, pOut, pstOutBuffSize);
  }

  *pstrResult = com::Bstr(std::u16string_view(GetLastError(device, result))).Detach();
  // The answer is a nonzero BOOL only for LLD_OK; the code itself travels in the result document.
  return result == LLD_OK ? 1 : 0;
}

}  // namespace
}  // namespace pw::lld

PW_EXPORT std::int32_t Control(void* pvDevHandle, std::uint32_t dwControlCode, const char16_t* strIn,
                               pw::com::BSTR* pstrOut, void* pIn, std::size_t stSizeIn, void* pOut,
                               std::size_t* pstOutBuffSize, pw::com::BSTR* pstrResult) {
  using namespace pw::lld;
  // Hardware reset is refused before anything is read: its only caller expects a refusal.
  if (dwControlCode == LLD_CC_RESET_HARDWARE) {
    // The reset is refused even when there is nowhere to put the document.
    if (pstrResult != nullptr) {
      *pstrResult = pw::com::SysAllocString(GetLastError(nullptr, LLD_E_NOT_IMPLEMENTED).c_str());
    }
    return 0;
  }
  // With no place for the result document, the call does nothing and fails.
  if (pstrResult == nullptr) return 0;
  try {
    return ControlCall(pvDevHandle, dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstOutBuffSize, pstrResult);
  } catch (...) {
    // Nothing may leave a C export; the caller still gets a document when memory allows.
    *pstrResult = pw::com::SysAllocString(GetLastError(nullptr, LLD_E_OUT_OF_MEMORY).c_str());
    return 0;
  }
}
