// A duplex batch through the engine's scan exports: every sheet in the feeder, front then rear, page by page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_binding.h"
#include "engine_status.h"
#include "scan_settings.h"
#include "scanned_page.h"
#include "whole_pages.h"

namespace pw::scan {

struct BatchResult {
  bool ok = false;
  std::uint32_t pages = 0;            // pages handed to the sink
  std::string failure;                // why the batch stopped, for the user (empty when ok)
  // What the user reads instead of `failure` when the scanner turns out to
  // have left the bus; empty when the failure cannot mean that.
  std::string disconnected;
  EngineStatus status;                // the engine's pair at the failure
  bool feeder_empty = false;          // nothing to scan when the batch began
  std::vector<std::string> notices;   // messages the scanner reported while the batch went on
  std::vector<EngineStatus> notice_statuses;  // the engine's pair of each notice
};

// Why one step of a scan failed, for the user, with the engine's pair.
struct StepFailure {
  std::string text;
  EngineStatus status;
};

// Told the bytes delivered so far on the current page after every read (and
// 0 while the lamp warms up), so a watcher can tell a stalled scan from a slow one.
using ReadProgress = std::function<void(std::uint64_t delivered)>;

// SetScanParameter, waiting out the lamp's warm-up that it may start; nullopt
// once the engine took the parameters.
std::optional<StepFailure> SetScanParameterWhenWarm(const EngineExports& engine, const pw5150::ScanParameter& parameter,
                                                    const ReadProgress& progress = {});

// Drives the sheets in the order the engine's callers do: StartScanJob; per
// sheet GetADFStatus and SetScanParameter; per side (both for a duplex source, one from the flatbed) StartScan, ReadScanEx2
// until the page ends, StopScan; EndScanJob on every way out. The driver must
// be initialised with its scanner selected.
// Each page goes to `sink` strip by strip as the engine hands it over.
BatchResult ScanBatch(const EngineExports& engine, const ScanSettings& settings, StripSink& sink,
                      const ReadProgress& progress = {});
// The same with whole pages.
BatchResult ScanBatch(const EngineExports& engine, const ScanSettings& settings, const PageSink& sink,
                      const ReadProgress& progress = {});

}  // namespace pw::scan
