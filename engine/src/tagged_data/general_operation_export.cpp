// GeneralOperation: the open-ended channel for tagged values, read (1) or sent (2).
#include "platform/export.h"
#include "pw5150/general_operation.h"

#include <new>

#include "debug_log/debug_log.h"
#include "devices/engine_devices.h"
#include "status/status_pair.h"
#include "tagged_data/element_types.h"
#include "tagged_data/general_read.h"
#include "tagged_data/general_send.h"

using namespace pw::engine;

PW_EXPORT int PW_STDCALL GeneralOperation(std::uint8_t operation, std::uint16_t tag, std::uint32_t data_type,
                                          std::uint16_t count, void* data) {
  LogMessage(1, "=>GeneralOprtaion");
  LogMessage(1, "  Operation=%d, Tag=%d, DataType=%x , Data Count=%d", operation, tag, data_type, count);
  // data may be null; the check below accepts that only for an empty transfer.
  auto* bytes = static_cast<std::uint8_t*>(data);
  // Kept values need no scanner; device transfers fail without one.
  IoObject* io = CurrentTransport();
  // 0 is failure and stays 0 on each path that records a pair.
  int result = 0;
  try {
    // A data type with no element size makes the transfer empty, so a null buffer passes and the
    // request goes on.
    if (!bytes && tagged_data::TransferLength(data_type, count) > 0) {
      SetStatusPair(kPairParameter);
    } else if (operation == pw5150::kGeneralRead) {
      result = tagged_data::GeneralRead(io, tag, data_type, count, bytes) ? 1 : 0;
    } else if (operation == pw5150::kGeneralSend) {
      result = tagged_data::GeneralSend(io, tag, data_type, count, bytes) ? 1 : 0;
    } else {
      LogMessage(1, "GeneralOperation: unknown operation %d", operation);
      SetStatusPair(kPairParameter);
    }
  } catch (const std::bad_alloc&) {
    SetStatusPair(kPairNoMemory);
    result = 0;
  }
  LogMessage(1, "<=GeneralOprtaion ret=%d", result);
  return result;
}
