// InitializeNVM: the factory initialisation of NVMData, the OEM block and the first network value.
#pragma once

#include <cstdint>

#include "nvm/nvm_device.h"
#include "pw5150/nvm_data.h"

namespace pw::engine::nvm {

inline constexpr std::uint32_t kInitRecordUsed = 55;

struct LocalDate {
  std::uint16_t month, day, year;
};

// The new record from the current one, the caller's init record and the date
// (host order). The serial comes from the record whatever its byte count.
pw5150::NVMData BuildFactoryNvm(const pw5150::NVMData& current, const pw5150::NVMInitRecord& init,
                                const LocalDate& date, const CScanner& model);

// Every step's failure ends it with the status pair recorded.
bool InitializeNvm(const NvmDevice& device, const pw5150::NVMInitRecord& init);

}  // namespace pw::engine::nvm
