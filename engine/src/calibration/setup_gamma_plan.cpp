// Choosing the set-up gamma tables of a scan.
#include "calibration/setup_gamma_plan.h"

#include "model/capabilities.h"
#include "model/scanner.h"

namespace pw::engine {

namespace {

// The highest filter with a stored table of its own; a one-channel scan without colour gamma that
// names a larger filter gets no plan.
constexpr std::uint8_t kLastColorFilter = 3;

// With any of these modes, or with filter 0, every channel gets a table.
bool IsColourMode(std::uint8_t mode) { return mode == 3 || mode == 4 || (mode >= 6 && mode <= 12); }

// Three sends in channel order 0, 1, 2, each with its own source table.
std::vector<GammaTableSend> ThreeChannels(std::uint8_t s0, std::uint8_t s1, std::uint8_t s2) {
  return {{s0, 0}, {s1, 1}, {s2, 2}};
}

}  // namespace

std::optional<SetupGammaPlan> PlanSetupGammaTables(const CScanner& model, const ScanParameter& current,
                                                   std::uint8_t table_format) {
  SetupGammaPlan plan;
  const std::uint8_t filter = current.ColorFilter;
  const bool all_channels = IsColourMode(current.ScanMode) || filter == 0;
  // The identity capability for this mode wins over every other branch, whatever the filter.
  if (current.ScanMode == pw5150::kScanModeYcc && model.HasCapability(kCapabilityYccIdentityGamma)) {
    plan.tables = ThreeChannels(kIdentityGammaSource, kIdentityGammaSource, kIdentityGammaSource);
  } else if (model.HasCapability(kCapabilityColorGamma)) {
    if (all_channels) {
      plan.tables = ThreeChannels(kIdentityGammaSource, kIdentityGammaSource, kIdentityGammaSource);
    } else {
      // Only the filter's channel gets a table: filter 2 gives {4, 1}; filter 0 never reaches
      // here, since it makes all_channels true.
      plan.tables = {{kIdentityGammaSource, static_cast<std::uint8_t>(filter - 1)}};
    }
  } else if (all_channels) {
    // Stored tables 1, 2, 3 go to channels 0, 1, 2; table 0 is not sent on this path.
    plan.tables = ThreeChannels(1, 2, 3);
  } else {
    // The filter picks a stored table: only 1..3 have one.
    if (filter > kLastColorFilter) return std::nullopt;
    if (model.HasCapability(kCapabilityThreeFilterGamma)) {
      // The filter's table goes to all three channels: filter 2 gives {2,0}, {2,1}, {2,2}.
      plan.tables = ThreeChannels(filter, filter, filter);
    } else {
      // A single send: filter 3 gives {3, 2}.
      plan.tables = {{filter, static_cast<std::uint8_t>(filter - 1)}};
    }
  }
  plan.invert = current.ScanMode <= 1 && !model.HasCapability(kCapabilityNoLineartInvert);
  // Only formats 0x80 and 0x81 keep the 256-byte default; format 8 takes 16-bit entries with a
  // zero high byte, any other takes (e, e).
  if (table_format != 0x80 && table_format != 0x81) {
    plan.bytes = 512;
    plan.high_byte_zero = table_format == 8;
  }
  return plan;
}

}  // namespace pw::engine
