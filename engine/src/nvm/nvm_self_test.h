// CheckNVMData and TestNVM: the serial comparison and the write-and-verify self test.
#pragma once

#include "nvm/nvm_device.h"
#include "pw5150/nvm_data.h"

namespace pw::engine::nvm {

// Both report a mismatch as 123/2999.
bool CheckNvm(const NvmDevice& device, const pw5150::NVMInitRecord& record);
bool TestNvm(const NvmDevice& device);

}  // namespace pw::engine::nvm
