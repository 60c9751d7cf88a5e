// The ISIS driver's strip pipeline against a plain copy of the same bytes, and whole batches through PixMain from the simulated scanner.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "image/scaling.h"
#include "isishost/batch_scan.h"
#include "isishost/isis_host.h"
#include "isishost/simulated_site.h"
#include "page/initial_pointer.h"
#include "page/set_parameter.h"
#include "page/strip_reader.h"
#include "platform/dylib/search_path.h"
#include "simscanner/sheet.h"
#include "simscanner/sim_server.h"
#include "state/status_codes.h"
#include "temporary_root.h"

namespace {

using namespace pw::isis;

// A letter page at 300 dpi: the host's kind, its resolution, the engine's maximum, descreen and sharpen.
struct Page {
  std::uint8_t kind;
  std::uint16_t dpi;
  std::uint16_t max;
  std::uint8_t descreen;
  std::uint8_t sharpen;
};
constexpr Page kPages[] = {
    {2, 300, 600, 0, 0},  // 0: grey as scanned
    {2, 600, 300, 0, 0},  // 1: enlarged both ways
    {2, 200, 600, 2, 0},  // 2: descreened and reduced
    {2, 300, 600, 0, 4},  // 3: sharpened
    {0, 600, 300, 0, 0},  // 4: line art made in software from enlarged grey
    {3, 300, 600, 0, 0},  // 5: colour as scanned
};

struct PreparedPage {
  ScanSettings settings;
  PageState page;
};

std::unique_ptr<PreparedPage> Prepare(const Page& p) {
  auto out = std::make_unique<PreparedPage>();
  ScanSettings& s = out->settings;
  s.ImageType = p.kind;
  s.XRes = s.YRes = p.dpi;
  s.WindowWidth = 2550;
  s.WindowLength = 3300;
  s.DescreenMode = p.descreen;
  s.SharpenMode = p.sharpen;
  pw5150::ScannerAbilityEx a{};
  std::memcpy(a.Model, "PW5150", 6);
  a.FlatbedMaxWidth = 2550;
  a.FlatbedMaxLength = 3508;
  a.OpticalRes = 600;
  a.MaxGrayXRes = a.MaxGrayYRes = a.MaxColorXRes = a.MaxColorYRes = p.max;
  a.ScannerCapability = 1u << 26;
  pw5150::ScanParameter parameter{};
  if (SetParameter(s, parameter, a) != kPageOk) return nullptr;
  if (s.DescreenMode == 9) s.DescreenMode = 0;
  s.Geometry.StripLines = 65534 / s.Geometry.OutBytesPerLine;
  auto scanned = std::make_shared<std::vector<std::uint8_t>>();
  out->page.Reader = [scanned](std::uint8_t* buffer, std::uint32_t lines, std::uint32_t bytes) {
    // Scanned bytes as a device delivers them: a copy from its buffer.
    const std::size_t size = static_cast<std::size_t>(lines) * bytes;
    if (scanned->size() < size) {
      scanned->resize(size);
      for (std::size_t i = 0; i < size; ++i) (*scanned)[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::memcpy(buffer, scanned->data(), size);
    return kPageOk;
  };
  if (PreparePageBuffers(s, out->page) != kPageOk || OpenScale(s, out->page) != kPageOk) return nullptr;
  StartPageDelivery(s, out->page);
  return out;
}

// One whole page through DeliverPageData in 64 KB requests.
void BM_StripPipeline(benchmark::State& state) {
  const Page& p = kPages[state.range(0)];
  std::vector<std::uint8_t> buffer(65535);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto prepared = Prepare(p);
    if (!prepared) {
      state.SkipWithError("page set-up failed");
      return;
    }
    state.ResumeTiming();
    while (true) {
      const std::int32_t n =
          DeliverPageData(buffer.data(), 65535, prepared->settings, prepared->page, StripContext{});
      if (n <= 0) break;
      bytes += static_cast<std::uint64_t>(n);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_StripPipeline)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The same delivered bytes as a plain copy: a letter page of 8-bit grey at 300 dpi.
void BM_MemcpyPage(benchmark::State& state) {
  const std::size_t size = 2544u * 3296u;
  std::vector<std::uint8_t> from(size, 7), to(size);
  for (auto _ : state) {
    for (std::size_t at = 0; at < size; at += 65535) {
      std::memcpy(to.data() + at, from.data() + at, std::min<std::size_t>(65535, size - at));
    }
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMillisecond);

// Whole duplex batches of letter pages at 300 dpi through PixMain, the engine and the simulated
// scanner. The scanner cannot deliver faster than USB 2.0 high speed's payload, about 53 MB/s:
// x_scanner_rate >= 1 means the ISIS path keeps up with it (engine_scan_bench measures the engine alone).
void BM_PixMainBatch(benchmark::State& state) {
  const pw::bench::TemporaryRoot root;
  {
    pw::simscanner::DeviceOptions device;
    device.serial = "ISISBNCH";
    device.warmup_reads = 0;
    pw::simscanner::SimServer server(device);
    InstallSimulatedDevice(device.serial, "0000", "PW5150");
    LinkEngineIntoSystemFolder(PW5150_ENGINE_LIBRARY);
    pw::dylib::PrependSearchFolder(std::filesystem::path(PIXDFLTN_LIBRARY).parent_path());
    IsisHost host(CORVANE_LIBRARY);
    if (host.Load() != 0 || host.StartDriver() != 0) {
      state.SkipWithError("the driver did not start");
      return;
    }
    BatchOptions options;
    options.scan_type = 4;
    options.kind = state.range(0) == 0 ? BatchKind::Grey : BatchKind::LineArt;
    std::uint64_t pages = 0, bytes = 0;
    for (auto _ : state) {
      server.LoadSheets(std::vector<pw::simscanner::SheetSpec>(2));
      const BatchResult result = ScanBatch(host, options);
      if (result.error != 0) {
        state.SkipWithError(result.failed.c_str());
        break;
      }
      for (const BatchPage& page : result.pages) bytes += page.data.size();
      pages += result.pages.size();
    }
    host.EndDriver();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["pages_per_min"] = benchmark::Counter(static_cast<double>(pages) * 60, benchmark::Counter::kIsRate);
    state.counters["x_scanner_rate"] =
        benchmark::Counter(static_cast<double>(bytes) / 53e6, benchmark::Counter::kIsRate);
  }
}
BENCHMARK(BM_PixMainBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
