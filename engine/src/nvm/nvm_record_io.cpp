// NVMData transfers.
#include "nvm/nvm_record_io.h"

#include <cstring>

#include "debug_log/debug_log.h"
#include "nvm/locked_transfer.h"
#include "nvm/nvm_layout.h"
#include "status/status_pair.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::nvm {

using pw5150::NVMData;

// No status is recorded here. On a failed read the record holds whatever the transport left and is
// neither converted nor logged.
bool ReadNVMDataInternal(IoObject& io, NVMData& record) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  if (!io.Read(bytes, sizeof record, data_type::kNvmData, data_type::kDefaultQualifier, 0)) return false;
  SwapNvmData(record);
  LogNvmFields(record, NvmLogKind::Read);
  return true;
}

bool ReadNvmRecord(IoObject& io, NVMData& record) {
  bool ok = false;
  {
    IoLockHold hold(io);
    ok = hold.ok() && ReadNVMDataInternal(io, record);
  }
  if (!ok) SetErrorStatus(io.error());
  return ok;
}

bool WriteNVMDataWithQualifier(IoObject& io, const NVMData& record, std::uint16_t qualifier) {
  LogMessage(1, "=> WriteNVMDataWithQualifier");
  LogNvmFields(record, NvmLogKind::Write);
  // The copy is what gets converted, so the caller's record and the log above stay in host order.
  NVMData wire;
  std::memcpy(&wire, &record, sizeof wire);
  SwapNvmData(wire);
  // The lock covers only the send. The transport's error is recorded after the lock is released.
  const bool ok = LockedSendOrRecord(io, reinterpret_cast<const std::uint8_t*>(&wire), sizeof wire,
                                     data_type::kNvmWrite, qualifier);
  LogMessage(1, "<= WriteNVMDataInternal ret=%d", ok ? 1 : 0);
  return ok;
}

}  // namespace pw::engine::nvm
