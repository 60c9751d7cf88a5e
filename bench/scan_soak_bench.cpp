// Soak: batches of five duplex sheets at 300 dpi, back to back, through the scan client's batch driver and libPW5150.so.
//
// Not a speed measurement: it runs the scans that once failed now and then
// ("out of memory" with memory to spare) many times over and reports every
// failure. The goal is none.
//
//   PW5150_SOAK_BATCHES   batches per run (default 200; the CTest smoke pass runs 2)
//   PW5150_SOAK_PAGE_MS   time the client spends on each page it keeps (default 40 ms,
//                         about what writing a 300-dpi colour page as PNG takes)
//   PW5150_SOAK_READ_MS   time it spends after each read (default 1 ms); a slow
//                         client is what lets the rear side pile up in its pipe
//
// Counters:
//   batches    batches scanned
//   failures   batches that did not end with every page delivered
//   pages      pages delivered
// Each failure is also printed on stderr with the batch number and the engine's status.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "driver_session.h"
#include "engine_binding.h"
#include "scan_session.h"
#include "scan_settings.h"
#include "simscanner/device_options.h"
#include "simulated_scanner_root.h"

namespace {

using namespace pw;

constexpr std::uint32_t kSheetsPerBatch = 5;

int Setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text != nullptr ? std::atoi(text) : -1;
  return value >= 0 ? value : fallback;
}

void BM_ScanSoak(benchmark::State& state) {
  bench::SimulatedScannerRoot root;
  const scan::EngineBinding binding(PW5150_LIBRARY_PATH);
  const scan::EngineExports& engine = binding.calls();
  scan::DriverSession session(engine);
  session.OpenScanner(
      scan::UsbDeviceAddress(simscanner::kVendorId, simscanner::kProductId, root.server().options().serial));
  const scan::ScanSettings settings{scan::ColorMode::Color, 300};
  const int batches = std::max(1, Setting("PW5150_SOAK_BATCHES", 200));
  const auto page_time = std::chrono::milliseconds(Setting("PW5150_SOAK_PAGE_MS", 40));
  const auto read_time = std::chrono::milliseconds(Setting("PW5150_SOAK_READ_MS", 1));
  std::uint64_t pages = 0;
  int failures = 0;
  int done = 0;
  for (auto _ : state) {
    for (int batch = 0; batch < batches; ++batch) {
      root.server().LoadSheets(std::vector<simscanner::SheetSpec>(kSheetsPerBatch));
      const scan::BatchResult result =
          scan::ScanBatch(engine, settings, [&](scan::ScannedPage&&) {
            std::this_thread::sleep_for(page_time);
            return std::string();
          },
          [&](std::uint64_t) { std::this_thread::sleep_for(read_time); });
      ++done;
      pages += result.pages;
      if (!result.ok || result.pages != 2 * kSheetsPerBatch) {
        ++failures;
        std::fprintf(stderr, "batch %d: %s (%u pages)\n", batch + 1, result.failure.c_str(), result.pages);
        root.server().ClearFeeder();
      }
    }
  }
  state.counters["batches"] = done;
  state.counters["failures"] = failures;
  state.counters["pages"] = static_cast<double>(pages);
  if (failures != 0) state.SkipWithError((std::to_string(failures) + " failed batches").c_str());
}
BENCHMARK(BM_ScanSoak)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
