// CPW5150: the model class of the PW5150 and its factory.
#pragma once

#include <memory>

#include "model/scanner_family.h"

namespace pw::engine {

class CPW5150 : public CScannerFamily {
 public:
  CPW5150();
  void AdjustToneTable(ToneTable& table, std::uint32_t source, const ScanParameter& p) const override;
};

// The supported-model table's factory. Throws std::bad_alloc when out of memory.
std::unique_ptr<CScanner> CreatePW5150Model();

}  // namespace pw::engine
