// The Read export: argument checks, the device object's read, and the result document in place of the metadata on failure.
#include <new>
#include <optional>

#include "lld/device_list.h"
#include "lld/export_functions.h"
#include "lld/lld_errors.h"
#include "lld/lld_log_block.h"
#include "lld/result_xml.h"
#include "platform/com/com_error.h"
#include "platform/export.h"
#include "support/log/api_logger.h"
#include "support/log/func_trace_holder.h"
#include "support/util/strings.h"

namespace pw::lld {
namespace {

// Checks run in a fixed order, and the first failure decides the code: a null handle gives
// LLD_E_INVALID_HANDLE, and every other fault gives LLD_E_INVALID_PARAMETER. On entry
// *pstActualSizeOut holds the buffer's size, which is why it is read only after its own pointer
// has been checked.
std::uint32_t CheckArguments(void* pvDevHandle, std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut,
                             com::BSTR* pstrMetaOut, std::uint32_t* pdwBoundary) {
  if (pvDevHandle == nullptr) {
    ApiLogError("Read failed because pvDevHandle = NULL");
    return LLD_E_INVALID_HANDLE;
  }
  if (pbyBufferOut == nullptr) {
    ApiLogError("Read failed because pbyBufferOut = NULL");
    return LLD_E_INVALID_PARAMETER;
  }
  if (pstActualSizeOut == nullptr) {
    ApiLogError("Read failed because pstActualSizeOut = NULL");
    return LLD_E_INVALID_PARAMETER;
  }
  if (*pstActualSizeOut == 0) {
    ApiLogError("Read failed because bufSize = 0");
    return LLD_E_INVALID_PARAMETER;
  }
  if (pstrMetaOut == nullptr) {
    ApiLogError("Read failed because pstrMetaOut = NULL");
    return LLD_E_INVALID_PARAMETER;
  }
  if (pdwBoundary == nullptr) {
    ApiLogError("Read failed because pdwBoundary = NULL");
    return LLD_E_INVALID_PARAMETER;
  }
  return LLD_OK;
}

// Returns 1 on success and 0 on any failure; the caller sees the detailed code only inside the
// result document written to *pstrMetaOut.
std::int32_t ReadCall(void* pvDevHandle, std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut,
                      com::BSTR* pstrMetaOut, std::uint32_t* pdwBoundary) {
  // What the exit line shows; filled only for a traced call, and declared
  // before the trace so that they outlive it.
  std::int32_t first_byte = 0;
  std::int32_t size_out = 0;
  std::string meta_out;
  std::int32_t boundary_out = 0;
  support::CFuncTraceHolder trace(support::ApiLogBlock(), "Read");
  if (trace) {
    trace->RegisterOutParams("*pbyBufferOut = %d", &first_byte, support::kOutInt32, "*pstActualSizeOut = %d",
                             &size_out, support::kOutInt32, "*pstrMetaOut = \r\n%s\r\n", &meta_out,
                             support::kOutString, "*pdwBoundary = %d", &boundary_out, support::kOutInt32, nullptr);
    trace->TraceMsg("pvDevHandle = 0x%lX, pbyBufferOut = 0x%lX, pstActualSizeOut = 0x%lX, pstrMetaOut = 0x%lX, "
                    "pdwBoundary = 0x%lX",
                    reinterpret_cast<unsigned long>(pvDevHandle), reinterpret_cast<unsigned long>(pbyBufferOut),
                    reinterpret_cast<unsigned long>(pstActualSizeOut), reinterpret_cast<unsigned long>(pstrMetaOut),
                    reinterpret_cast<unsigned long>(pdwBoundary));
  }
  // Later steps depend on this result: the slot is cleared and the device is leased only when
  // every argument passed.
  std::uint32_t result = CheckArguments(pvDevHandle, pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
  std::optional<DeviceLease> lease;
  CKELBaseLLD* device = nullptr;
  if (result == LLD_OK) {
    // The slot is ours to fill from here on; what the caller left in it is not
    // ours to free.
    *pstrMetaOut = nullptr;
    // The lease's result becomes the call's result, and the device read runs only when the lease
    // yields a non-null device.
    result = lease.emplace(pvDevHandle).result();
    device = lease->get();
    if (device == nullptr) {
      ApiLogError("Read failed because pLLD = NULL");
    } else {
      try {
        // Both allocation failures, the C++ one and the COM one, map to the same out-of-memory
        // code, so the result document describes that code.
        result = device->Read(pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
      } catch (const std::bad_alloc&) {
        result = LLD_E_OUT_OF_MEMORY;
      } catch (const com::ComError&) {
        result = LLD_E_OUT_OF_MEMORY;
      }
    }
  }
  // Also reached after a failed argument check, where pstrMetaOut itself may be null; this test
  // keeps the result document from being written through a null pointer.
  if (result != LLD_OK && pstrMetaOut != nullptr) {
    // A failed read may still have made a metadata document (results 68, 69):
    // it is freed before the result document takes its place.
    if (lease) com::SysFreeString(*pstrMetaOut);
    // device is null when the arguments failed or no device was leased; GetLastError then uses its
    // own table or a generic description.
    const std::u16string document = GetLastError(device, result);
    *pstrMetaOut = com::Bstr(std::u16string_view(document)).Detach();
    ApiLogError("Read failed with err = %d, error string = %s", static_cast<int>(result),
                support::ToNarrow(document).value_or("").c_str());
  }
  if (trace) {
    // The exit values are read back only after every write is done. Each read is guarded because a
    // failed argument check can leave any pointer null, and the first byte is shown only when the
    // size is non-zero.
    if (pbyBufferOut != nullptr && pstActualSizeOut != nullptr && *pstActualSizeOut != 0) first_byte = *pbyBufferOut;
    if (pstActualSizeOut != nullptr) size_out = static_cast<std::int32_t>(*pstActualSizeOut);
    if (pstrMetaOut != nullptr && *pstrMetaOut != nullptr) {
      // The BSTR is read with its stored length rather than up to its first NUL.
      meta_out = support::ToNarrow(std::u16string_view(*pstrMetaOut, com::SysStringLen(*pstrMetaOut))).value_or("");
    }
    if (pdwBoundary != nullptr) boundary_out = static_cast<std::int32_t>(*pdwBoundary);
  }
  return result == LLD_OK ? 1 : 0;
}

}  // namespace
}  // namespace pw::lld

// catch(...) keeps any exception from leaving the module and turns it into 0; *pstrMetaOut then
// holds whatever the call had written before the throw.
PW_EXPORT std::int32_t Read(void* pvDevHandle, std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut,
                            pw::com::BSTR* pstrMetaOut, std::uint32_t* pdwBoundary) {
  try {
    return pw::lld::ReadCall(pvDevHandle, pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
  } catch (...) {
    return 0;
  }
}
