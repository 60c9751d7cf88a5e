// Low-level driver: the cost of one Read of a 128 KiB block, metadata included, over a zero-latency fake engine (goal: under 1 % of the block's 3.3 ms at 40 MB/s), and of its metadata alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "fake_device.h"
#include "platform/com/bstr_holder.h"
#include "temporary_root.h"

namespace {

constexpr std::size_t kBlock = 128 * 1024;
// The time a 128 KiB block takes on the wire at 40 MB/s, in microseconds.
constexpr double kBlockWireMicroseconds = kBlock / 40.0;

void BM_ReadBlock(benchmark::State& state) {
  pw::bench::TemporaryRoot root;
  pw::lld::testing::FakeDevice fake("BENCH001");
  if (fake.OpenAndLock() != 0) {
    state.SkipWithError("the fake device did not open");
    return;
  }
  std::vector<std::uint8_t> buffer(kBlock);
  std::uint32_t boundary = 6;
  std::int64_t blocks = 0;
  std::chrono::nanoseconds timed{0};
  const auto read = [&] {
    std::size_t size = buffer.size();
    pw::com::Bstr meta;
    const std::uint32_t result = fake.device().Read(buffer.data(), &size, meta.Put(), &boundary);
    benchmark::DoNotOptimize(meta.Get());
    return result;
  };
  for (auto _ : state) {
    if (boundary == 6) {
      // A new job (one letter sheet: a few blocks) and its first block, whose
      // preparation and the fake engine's page set-up are not the per-block cost.
      state.PauseTiming();
      fake.script().Reset();
      fake.FeederChecks(1);
      fake.AddImage(2400);
      const std::uint32_t first = read();
      state.ResumeTiming();
      if (first != 0) {
        state.SkipWithError("Read failed");
        break;
      }
      if (boundary == 6) continue;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t result = read();
    timed += std::chrono::steady_clock::now() - start;
    if (result != 0) {
      state.SkipWithError("Read failed");
      break;
    }
    ++blocks;
  }
  state.counters["wire_us_per_block"] = kBlockWireMicroseconds;
  state.counters["blocks"] = static_cast<double>(blocks);
  // The share of the block's wire time that the driver's Read costs.
  if (blocks > 0) {
    state.counters["percent_of_wire"] =
        std::chrono::duration<double, std::micro>(timed).count() / static_cast<double>(blocks) /
        kBlockWireMicroseconds * 100.0;
  }
}
BENCHMARK(BM_ReadBlock)->Unit(benchmark::kMicrosecond);

// One block's metadata document within a job (the job's settings already read).
void BM_BlockMetadata(benchmark::State& state) {
  pw::bench::TemporaryRoot root;
  pw::lld::testing::FakeDevice fake("BENCH002");
  if (fake.OpenAndLock() != 0) {
    state.SkipWithError("the fake device did not open");
    return;
  }
  fake.FeederChecks(1);
  fake.AddImage(2400);
  std::vector<std::uint8_t> buffer(kBlock);
  std::size_t size = buffer.size();
  std::uint32_t boundary = 6;
  pw::com::Bstr first;
  if (fake.device().Read(buffer.data(), &size, first.Put(), &boundary) != 0) {
    state.SkipWithError("Read failed");
    return;
  }
  const pw::lld::WindowDescription window = *fake.device().Settings().GetWindowDescription();
  const std::u16string source = fake.device().Settings().GetWindowSourceString();
  const std::uint32_t lines = window.BytesPerLine != 0 ? static_cast<std::uint32_t>(size / window.BytesPerLine) : 0;
  for (auto _ : state) {
    pw::com::Bstr meta;
    if (!fake.device().GenerateMetaData(window, lines, false, meta.Put(), source)) {
      state.SkipWithError("GenerateMetaData failed");
      break;
    }
    benchmark::DoNotOptimize(meta.Get());
  }
}
BENCHMARK(BM_BlockMetadata)->Unit(benchmark::kMicrosecond);

}  // namespace
