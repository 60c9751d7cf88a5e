// The qualifier that an NVM write carries, by the model's capabilities.
//
// What the qualifiers mean is the device's affair; the engine only picks the
// one each model's firmware expects.
#pragma once

#include <cstdint>

namespace pw::engine {
class CScanner;
}  // namespace pw::engine

namespace pw::engine::nvm {

inline constexpr std::uint16_t kDefaultWriteQualifier = 20;

// InitializeNVM, TestNVM, SendEdgeData: 2 with capability 8, else 0 with 19, else 20.
std::uint16_t NvmWriteQualifier(const CScanner& model);
// WriteNVMData: 2 with capability 8, else 0.
std::uint16_t WholeRecordWriteQualifier(const CScanner& model);
// SetNVRAMValue: the tag's own qualifier unless capability 8 or 19 overrides it.
std::uint16_t TagWriteQualifier(const CScanner& model, std::uint16_t tag_qualifier);

}  // namespace pw::engine::nvm
