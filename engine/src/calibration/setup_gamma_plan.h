// Which gamma tables a scan sends, in what width, and whether they are inverted.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/scan_parameter.h"

namespace pw::engine {

class CScanner;

// The source of a table: one of the four stored tables 0..3, or the identity.
inline constexpr std::uint8_t kIdentityGammaSource = 4;

struct GammaTableSend {
  std::uint8_t source;   // 0..3 or kIdentityGammaSource
  std::uint8_t channel;  // the SEND(10) qualifier
  friend bool operator==(const GammaTableSend&, const GammaTableSend&) = default;
};

struct SetupGammaPlan {
  std::vector<GammaTableSend> tables;
  bool invert = false;
  std::uint32_t bytes = 256;  // 256: 8-bit entries; 512: 16-bit big-endian entries
  bool high_byte_zero = false;  // 16-bit entries written as (0, e) rather than (e, e)
};

// The plan for the scan's adjusted parameters `current` on a unit whose INQUIRY
// byte 91 is `table_format`. Empty when a one-channel scan names a colour filter
// that has no stored table (above 3).
std::optional<SetupGammaPlan> PlanSetupGammaTables(const CScanner& model, const ScanParameter& current,
                                                   std::uint8_t table_format);

}  // namespace pw::engine
