// The open and close codes: the device object's life between its handle's first and last call.
#include "lld/open_close.h"

#include <algorithm>
#include <cstring>

#include "lld/device_list.h"
#include "lld/lld_errors.h"
#include "lld/process_detach.h"
#include "support/diag/diag_thread.h"
#include "support/log/api_logger.h"
#include "support/util/device_on.h"

namespace pw::lld {

std::uint32_t OpenDevice(const char16_t* strIn, void* pOut, std::size_t* pstOutBuffSize) {
  support::StartDiagThread();
  RegisterProcessDetach();
  support::ResetApiLogger();

  const std::size_t capacity = *pstOutBuffSize;
  // Clear no more of the caller's buffer than it has.
  std::memset(pOut, 0, std::min(capacity, sizeof(void*)));
  *pstOutBuffSize = 0;
  if (capacity < sizeof(void*)) return LLD_E_INVALID_PARAMETER;

  const std::u16string_view path(strIn);
  if (!support::IsDeviceOn(path)) return LLD_E_CANNOT_CONNECT;

  std::unique_ptr<CKELBaseLLD> device = CreateDeviceObject(path);
  if (!device) return LLD_E_UNEXPECTED;
  const std::uint32_t opened = device->OpenScanner();
  if (opened != LLD_OK) return opened;

  void* handle = Devices().Append(std::move(device));
  std::memcpy(pOut, &handle, sizeof handle);
  *pstOutBuffSize = sizeof handle;
  return LLD_OK;
}

std::uint32_t CloseDevice(CKELBaseLLD* device) {
  bool now_empty = false;
  const std::uint32_t result = Devices().Close(device, &now_empty);
  if (now_empty) support::StopDiagThread();
  return result;
}

}  // namespace pw::lld
