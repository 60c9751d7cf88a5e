// SendSetupGammaTables: the gamma tables of the scan, adjusted by the model and widened as the unit takes them.
#include <algorithm>
#include <numeric>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/setup_gamma_plan.h"
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "model/scanner.h"
#include "scan/scan_job_state.h"
#include "transport/data_types.h"
#include "transport/io_object.h"
#include "transport/transport_errors.h"

namespace pw::engine {

namespace {

// Index into the cached INQUIRY data; the byte found there decides the table width through
// PlanSetupGammaTables.
constexpr std::size_t kTableFormatByte = 91;

std::vector<std::uint8_t> Widen(const ToneTable& table, const SetupGammaPlan& plan) {
  // When the plan's width already equals the table's size, the bytes go as they are.
  if (plan.bytes == table.size()) return {table.begin(), table.end()};
  // Writes 2 x table.size() bytes, so plan.bytes must hold that many; entry 0x7F becomes 7F 7F, or
  // 00 7F with high_byte_zero.
  std::vector<std::uint8_t> wide(plan.bytes);
  for (std::size_t i = 0; i < table.size(); ++i) {
    wide[2 * i] = plan.high_byte_zero ? 0 : table[i];
    wide[2 * i + 1] = table[i];
  }
  return wide;
}

}  // namespace

bool SendSetupGammaTables(IoObject& io, const CScanner& model, const ScanJobState& job) {
  const EngineState& engine = Engine();
  const auto plan = PlanSetupGammaTables(model, job.IOScanParameter, engine.inquiry[kTableFormatByte]);
  if (!plan) {
    LogMessage(1, "SendSetupGammaTables: no gamma table for color filter %d",
               static_cast<int>(job.IOScanParameter.ColorFilter));
    // The error stays on the transport for the caller; no table is sent.
    io.set_error(kErrorInvalidArgument);
    return false;
  }
  bool sent = true;
  for (const GammaTableSend& entry : plan->tables) {
    ToneTable table{};
    if (entry.source == kIdentityGammaSource) {
      // The identity source is the ramp 0, 1, 2, ... built here rather than read from the engine's
      // stored tables.
      std::iota(table.begin(), table.end(), std::uint8_t{0});
    } else {
      table = engine.gamma_tables[entry.source];
    }
    // Every table, identity included, passes through the model's adjustment with the AP parameters
    // before widening and inversion.
    model.AdjustToneTable(table, entry.source, job.APScanParameter);
    std::vector<std::uint8_t> wire = Widen(table, *plan);
    // Inversion follows widening, so a zero high byte goes out as 0xFF.
    if (plan->invert) {
      std::transform(wire.begin(), wire.end(), wire.begin(), [](std::uint8_t b) { return std::uint8_t(~b); });
    }
    sent = io.Send(wire.data(), static_cast<std::uint32_t>(wire.size()), data_type::kGammaTable, entry.channel);
    // The first failed send ends the loop: later channels are not sent and false is returned.
    if (!sent) break;
  }
  return sent;
}

}  // namespace pw::engine
