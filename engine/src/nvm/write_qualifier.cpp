// NVM write qualifiers.
#include "nvm/write_qualifier.h"

#include "model/capabilities.h"
#include "model/scanner.h"

namespace pw::engine::nvm {

std::uint16_t TagWriteQualifier(const CScanner& model, std::uint16_t tag_qualifier) {
  // Because of the order of these checks, a model with both capabilities gets 2.
  if (model.HasCapability(kCapabilityNvmQualifier2)) return 2;
  if (model.HasCapability(kCapabilityNvmQualifier0)) return 0;
  return tag_qualifier;
}

std::uint16_t NvmWriteQualifier(const CScanner& model) { return TagWriteQualifier(model, kDefaultWriteQualifier); }

// Unlike tag writes, there is no fallback to a per-tag qualifier: the answer is always 2 or 0.
std::uint16_t WholeRecordWriteQualifier(const CScanner& model) {
  return model.HasCapability(kCapabilityNvmQualifier2) ? 2 : 0;
}

}  // namespace pw::engine::nvm
