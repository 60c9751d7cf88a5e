// The source-manager entry point (the source's callback) and the memory functions of TW_ENTRYPOINT.
#include "session_dsm_entry.h"

#include <cstring>

#include "platform/memory/global_memory.h"
#include "session_table.h"
#include "twain_session.h"

namespace pw::qppw5150 {

using namespace twain;
namespace gm = platform::memory;

// Both identities are required. DAT_NULL delivers the message itself, while DAT_CALLBACK delivers
// the Message of the TW_CALLBACK it carries, narrowed to 16 bits. The session is chosen by
// destination->Id, and Deliver runs under the table's lock. Success is returned even when no
// session has that number.
TW_UINT16 PW_STDCALL SessionDsmEntry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32, TW_UINT16 data_type,
                                     TW_UINT16 message, TW_MEMREF data) {
  if (origin == nullptr || destination == nullptr) return TWRC_FAILURE;
  TW_UINT16 delivered = 0;
  if (data_type == DAT_NULL) {
    delivered = message;
  } else if (data_type == DAT_CALLBACK && message == MSG_INVOKE_CALLBACK && data != nullptr) {
    TW_CALLBACK callback;
    // Copied out rather than dereferenced, since the caller's buffer carries no alignment
    // guarantee.
    std::memcpy(&callback, data, sizeof callback);
    delivered = static_cast<TW_UINT16>(callback.Message);
  } else {
    return TWRC_FAILURE;
  }
  session_table::WithSession(static_cast<std::int32_t>(destination->Id),
                             [&](TwainSession& session) { session.Deliver(delivered); });
  return TWRC_SUCCESS;
}

TW_HANDLE PW_STDCALL SessionMemAllocate(TW_UINT32 size) {
  // A size of 0 yields a null handle without allocating.
  return size == 0 ? 0 : gm::GlobalAlloc(gm::kGhnd, size);
}

void PW_STDCALL SessionMemFree(TW_HANDLE handle) {
  // A null handle is ignored by free, lock and unlock alike.
  if (handle != 0) gm::GlobalFree(handle);
}

TW_MEMREF PW_STDCALL SessionMemLock(TW_HANDLE handle) { return handle == 0 ? nullptr : gm::GlobalLock(handle); }

void PW_STDCALL SessionMemUnlock(TW_HANDLE handle) {
  if (handle != 0) gm::GlobalUnlock(handle);
}

}  // namespace pw::qppw5150
