// Reading and writing the whole NVMData record on the device.
#pragma once

#include <cstdint>

#include "pw5150/nvm_data.h"

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::nvm {

// READ(10) of the record (default qualifier), converted to host order and
// logged. Takes no lock: its caller holds it. False with the transport's error.
bool ReadNVMDataInternal(IoObject& io, pw5150::NVMData& record);

// ReadNVMDataInternal under the lock; a failure is recorded in the status pair.
bool ReadNvmRecord(IoObject& io, pw5150::NVMData& record);

// Logs the new fields and sends a converted copy (the caller's record stays as
// it is) under the lock with `qualifier`; a failure is recorded in the status pair.
bool WriteNVMDataWithQualifier(IoObject& io, const pw5150::NVMData& record, std::uint16_t qualifier);

}  // namespace pw::engine::nvm
