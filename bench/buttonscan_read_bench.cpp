// The button-scan module's read path: ReadImageData's own cost per block against the source's copy, and the colour exchange against memcpy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "color_exchange.h"
#include "imaging_bench_support.h"
#include "platform/dylib/library.h"
#include "twain_wrap.h"
#include "twainds/script_control.h"

namespace {

using pw::bench::Content;
using pw::bench::kA4Pixels;
using pw::bench::kBlockLines;
using pw::bench::ReportRates;
using namespace pw::qppw5150;

constexpr std::int32_t kImageLines = 64 * 64;

void BM_ColorExchange(benchmark::State& state) {
  // Arg 48 selects six bytes per pixel and 24 selects three, so the block holds kBlockLines lines
  // of that width.
  const bool wide = state.range(0) == 48;
  const std::uint32_t width_bytes = kA4Pixels * (wide ? 6 : 3);
  std::vector<std::uint8_t> block = Content(std::size_t{width_bytes} * kBlockLines);
  // The exchange runs in place on the same block each time; DoNotOptimize and ClobberMemory keep
  // its stores from being dropped.
  for (auto _ : state) {
    ExchangeRedBlue(block.data(), kBlockLines, width_bytes, wide);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  ReportRates(state, block.size());
}
BENCHMARK(BM_ColorExchange)->Arg(24)->Arg(48);

BENCHMARK(pw::bench::BM_Memcpy);

// One block of whole colour lines per iteration, from the scripted source
// (whose own copy into the buffer is the memcpy row's cost) through the
// module, exchange included.
void BM_ReadImageData(benchmark::State& state) {
  pw::dylib::Library library = pw::dylib::Library::Open(PW5150DS_LIBRARY);
  auto control = library.Function<pw::twainds::ControlFunction>(pw::twainds::kControlExportName);
  // Skipped when the library has no control export.
  if (control == nullptr) {
    state.SkipWithError("no data source");
    return;
  }
  pw::twainds::ScriptImage image;
  image.width = kA4Pixels;
  image.length = kImageLines;
  image.bits_per_pixel = 24;
  image.pixel_type = 2;
  image.rows = Content(std::size_t{kA4Pixels} * 3 * kImageLines);
  // The script and transfer mode are set on the library before Connect opens it by the same path.
  control()->Reset();
  control()->UseScriptedBackend({image});
  control()->SetXferReadyMode(pw::twainds::XferReadyMode::InsideEnable);
  const std::string narrow = PW5150DS_LIBRARY;
  // Each byte widens to one char16_t, so only ASCII paths pass through unchanged.
  const std::u16string path(narrow.begin(), narrow.end());
  CTWAINwrap wrap;
  _QPSCANINFO info{};
  if (wrap.Connect(&info, path.c_str()) != QPHARDWARE_STATUS_OK) {
    state.SkipWithError("connect failed");
    return;
  }
  const std::size_t block_bytes = std::size_t{kA4Pixels} * 3 * kBlockLines;
  std::vector<std::uint8_t> buffer(block_bytes);
  // Starting true makes the first iteration start an image; whenever ReadImageData reports the
  // end, the next iteration reconnects and starts a fresh one with timing paused.
  bool end = true;
  for (auto _ : state) {
    if (end) {
      state.PauseTiming();
      wrap.CancelScan();
      wrap.Disconnect();
      wrap.Connect(&info, path.c_str());
      const bool started = wrap.StartImage(&info) == QPHARDWARE_STATUS_OK;
      state.ResumeTiming();
      // Checked only after ResumeTiming, so every pause is matched by a resume.
      if (!started) {
        state.SkipWithError("the image did not start");
        return;
      }
    }
    std::uint32_t status = 0;
    // Each read asks for whole lines at three bytes per pixel, matching the 24 bits per pixel of
    // the scripted image.
    benchmark::DoNotOptimize(
        wrap.ReadImageData(&info, buffer.data(), static_cast<std::int32_t>(block_bytes), &status, &end));
  }
  ReportRates(state, block_bytes);
}
BENCHMARK(BM_ReadImageData);

}  // namespace
