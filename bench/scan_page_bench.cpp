// How fast the scan client encodes a page as PNG (it must keep pace with the scanner, which delivers a 300 dpi colour letter side in well under a second), and the row filter's share of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "png_filter.h"
#include "png_writer.h"
#include "scanned_page.h"

namespace {

// A page like a scan of printed paper: white with rows of dark text and sensor noise.
pw::scan::ScannedPage MakePage(std::uint32_t bytes_per_pixel) {
  pw::scan::ScannedPage page;
  page.width = 2548;
  page.height = 3300;
  page.bytes_per_pixel = bytes_per_pixel;
  page.x_dpi = page.y_dpi = 300;
  const std::size_t size = page.LineBytes() * page.height;
  page.pixels = std::make_unique<std::uint8_t[]>(size);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < page.height; ++y) {
    std::uint8_t* line = page.pixels.get() + page.LineBytes() * y;
    const bool text_row = (y / 40) % 2 == 1 && y % 40 < 24;
    for (std::size_t x = 0; x < page.LineBytes(); ++x) {
      noise = noise * 1103515245u + 12345u;
      const bool ink = text_row && ((x / bytes_per_pixel) / 9) % 3 != 0 && (noise >> 16) % 4 != 0;
      line[x] = static_cast<std::uint8_t>((ink ? 30 : 240) + ((noise >> 24) & 7));
    }
  }
  return page;
}

void EncodePage(benchmark::State& state) {
  const pw::scan::ScannedPage page = MakePage(static_cast<std::uint32_t>(state.range(0)));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pw5150-png-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::uint64_t written = 0;
  for (auto _ : state) {
    const std::filesystem::path file = folder / ("page-" + std::to_string(written++) + ".png");
    const std::string failed = pw::scan::WritePng(page, file);
    if (!failed.empty()) state.SkipWithError(failed.c_str());
    std::filesystem::remove(file);
  }
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));  // pages per second
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.LineBytes() * page.height));
}
BENCHMARK(EncodePage)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

// The row filter alone over the same page: its time per page against
// EncodePage's is the filter's share of the encoding.
void FilterPage(benchmark::State& state) {
  const pw::scan::ScannedPage page = MakePage(static_cast<std::uint32_t>(state.range(0)));
  std::vector<std::uint8_t> filtered(page.LineBytes());
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < page.height; ++y) {
      pw::scan::FilterSub(page.pixels.get() + page.LineBytes() * y, filtered.data(), filtered.size(),
                          page.bytes_per_pixel);
      benchmark::DoNotOptimize(filtered.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));  // pages per second
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.LineBytes() * page.height));
}
BENCHMARK(FilterPage)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
