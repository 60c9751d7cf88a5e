// Where NVMData keeps its numbers, and the field lines the NVM routines log.
#pragma once

#include <span>

#include "nvm/wire_fields.h"
#include "pw5150/nvm_data.h"

namespace pw::engine::nvm {

// The numbers that travel big-endian: the four page counters, the fourteen
// 16-bit values from the edge offsets to the magnifications, the two timers
// and the three unaligned counters.
std::span<const WireField> NvmDataWireFields();

// Wire order to host order and back (the same exchange).
void SwapNvmData(pw5150::NVMData& record);

// One "<prefix>.<field> = <value>" line per field. The read logs every field;
// the write leaves ScanSpeed out.
enum class NvmLogKind { Read, Write };
void LogNvmFields(const pw5150::NVMData& record, NvmLogKind kind);

}  // namespace pw::engine::nvm
