// What a batch loses to the lamp's warm-up on the scan client's driver path beyond the lamp's own time (goal: one interval).
//
// The driver answers "warming up" at once while the lamp is not ready, and the
// client reads again as LampWait says. Each iteration scans one sheet (duplex,
// grey, 200 dpi) through libPW5150LD.so and the engine from a simulated scanner
// in this process, twice: once with the lamp lit before the batch (the
// baseline), once with the lamp off when the batch starts and ready
// `ready_after_ms` after it (0: ready as soon as the job switches it on, which
// the first read does).
//
// Counters:
//   ready_to_read_ms      from the moment the lamp is ready to the start of the
//                         read that scans (average); what the warm-up cost the
//                         batch beyond the lamp's own time
//   max_ready_to_read_ms  the largest of them (goal: <= interval_ms)
//   first_bytes_ms        from the start of the cold batch to its first image bytes
//   baseline_ms           the same for the batch whose lamp was lit
//   interval_ms           the client's pace between reads while the lamp warms
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "lamp_wait.h"
#include "lld_session.h"
#include "page_strips.h"
#include "simscanner/device_options.h"
#include "simscanner/sheet.h"
#include "simscanner/sim_server.h"
#include "temporary_root.h"
#include "testing/simulated_device.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace pw;

constexpr const char* kSerial = "LAMPBENCH1";
// A lamp the simulator would warm only after this many status reads: here the
// benchmark makes it ready by the clock instead.
constexpr std::uint32_t kColdLampReads = 1000;

// Takes the pages and keeps nothing: only when the reads came counts.
class NullSink final : public scan::StripSink {
 public:
  std::string Begin(const scan::PageStart&) override { return {}; }
  std::string Add(const std::uint8_t*, std::size_t) override { return {}; }
  std::string End() override { return {}; }
  void Abandon() override {}
};

struct Timing {
  double first_bytes = 0;    // seconds from the batch's start to its first image bytes
  double ready_to_read = 0;  // seconds from the lamp being ready to the read that scanned
};

// One sheet through the driver from a fresh simulated scanner. `ready_after`
// unset: the lamp is lit before the batch; else it is off and ready that long
// after the start.
Timing ScanOneSheet(const std::string& device_path, std::optional<std::chrono::milliseconds> ready_after) {
  const bool by_clock = ready_after && ready_after->count() != 0;
  simscanner::DeviceOptions options;
  options.serial = kSerial;
  options.warmup_reads = by_clock ? kColdLampReads : 0;
  simscanner::SimServer server(options);
  server.LoadSheets({simscanner::SheetSpec{}});
  if (!ready_after) server.ForceLampWarmup(0);

  NullSink sink;
  const Clock::time_point start = Clock::now();
  // The client tells of each read again with a progress of 0 bytes, just
  // before it reads: the last one is the read that scanned.
  std::optional<Clock::time_point> first_again;
  std::optional<Clock::time_point> last_again;
  std::optional<Clock::time_point> first_bytes;
  std::optional<Clock::time_point> lamp_ready;
  std::thread lamp;
  if (by_clock) {
    lamp = std::thread([&server, &lamp_ready, until = start + *ready_after] {
      std::this_thread::sleep_until(until);
      server.ForceLampWarmup(0);
      lamp_ready = Clock::now();
    });
  }
  const scan::BatchResult result = scan::ScanBatchThroughLld(
      PW5150LD_LIBRARY, device_path, scan::ScanSettings(scan::ColorMode::Gray, 200), sink,
      [&](std::uint64_t delivered) {
        const Clock::time_point now = Clock::now();
        if (delivered == 0 && !first_bytes) {
          if (!first_again) first_again = now;
          last_again = now;
        }
        if (delivered != 0 && !first_bytes) first_bytes = now;
      });
  if (lamp.joinable()) lamp.join();
  if (!result.ok || !first_bytes) throw std::runtime_error("the batch failed: " + result.failure);
  Timing timing;
  timing.first_bytes = std::chrono::duration<double>(*first_bytes - start).count();
  if (ready_after) {
    // A lamp ready as soon as it is on is ready when the first read, which
    // switched it on, has answered.
    const std::optional<Clock::time_point> ready = by_clock ? lamp_ready : first_again;
    if (!ready || !last_again) throw std::runtime_error("the driver never answered \"warming up\"");
    timing.ready_to_read = std::chrono::duration<double>(*last_again - *ready).count();
  }
  return timing;
}

void BM_LampWarmUpLoss(benchmark::State& state) {
  const std::chrono::milliseconds ready_after(state.range(0));
  bench::TemporaryRoot root;
  const std::optional<std::string> path = testing::InstallSimulatedDevice(kSerial, {.hal_model = true});
  if (!path) {
    state.SkipWithError("cannot install the simulated scanner");
    return;
  }
  double first_bytes_sum = 0;
  double baseline_sum = 0;
  double ready_to_read_sum = 0;
  double ready_to_read_max = 0;
  try {
    // The first batch of the process also loads the driver and the engine from
    // disk: it belongs to no measured one.
    ScanOneSheet(*path, std::nullopt);
    for (auto _ : state) {
      const Timing baseline = ScanOneSheet(*path, std::nullopt);
      const Timing cold = ScanOneSheet(*path, ready_after);
      state.SetIterationTime(cold.first_bytes);
      baseline_sum += baseline.first_bytes;
      first_bytes_sum += cold.first_bytes;
      ready_to_read_sum += cold.ready_to_read;
      ready_to_read_max = std::max(ready_to_read_max, cold.ready_to_read);
    }
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
    return;
  }
  const double milliseconds_each = 1000.0 / static_cast<double>(state.iterations());
  state.counters["ready_after_ms"] = static_cast<double>(ready_after.count());
  state.counters["ready_to_read_ms"] = ready_to_read_sum * milliseconds_each;
  state.counters["max_ready_to_read_ms"] = ready_to_read_max * 1000.0;
  state.counters["first_bytes_ms"] = first_bytes_sum * milliseconds_each;
  state.counters["baseline_ms"] = baseline_sum * milliseconds_each;
  state.counters["interval_ms"] = static_cast<double>(scan::LampWait::kInterval.count());
}
BENCHMARK(BM_LampWarmUpLoss)
    ->ArgName("ready_after_ms")
    ->Arg(0)
    ->Arg(250)
    ->Arg(1000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
