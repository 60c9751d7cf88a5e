// Pipe throughput in memory mode against a plain memory copy of the same bytes.
//
// Every byte crosses the pipe twice (writer into the ring, ring into the
// reader), so a pipe at half the speed of one memcpy keeps pace; the counter
// "vs_memcpy" is the pipe's rate divided by memcpy's, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "pipe/pipe.h"

namespace {

constexpr std::int64_t kMiB = 0x100000;
constexpr std::int64_t kStream = 256 * kMiB;

// One copy per chunk out of a buffer as large as the pipe's ring, so that the
// baseline pays the same cache misses the pipe does.
double MemcpyBytesPerSecond(std::size_t chunk) {
  const std::size_t ring = static_cast<std::size_t>(32 * kMiB);
  std::vector<std::uint8_t> from(ring, 1), to(chunk);
  const auto start = std::chrono::steady_clock::now();
  std::size_t at = 0;
  for (std::int64_t done = 0; done < kStream; done += static_cast<std::int64_t>(chunk)) {
    std::memcpy(to.data(), from.data() + at, chunk);
    benchmark::DoNotOptimize(to.data());
    at = (at + chunk) % ring;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return static_cast<double>(kStream) / took.count();
}

void BM_PipeMemoryMode(benchmark::State& state) {
  const auto chunk = static_cast<std::size_t>(state.range(0));
  const double memcpy_rate = MemcpyBytesPerSecond(chunk);
  double pipe_seconds = 0;
  for (auto _ : state) {
    pw::engine::Pipe pipe(8 * kMiB, 32 * kMiB, pw::engine::PipeMemoryBudget{2, std::int64_t{1} << 40},
                          std::int64_t{1} << 40);
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
      std::vector<std::uint8_t> source(chunk, 7);
      for (std::int64_t sent = 0; sent < kStream; sent += static_cast<std::int64_t>(chunk)) {
        pipe.Write(static_cast<std::uint32_t>(chunk), source.data());
      }
    });
    std::vector<std::uint8_t> target(chunk);
    for (std::int64_t got = 0; got < kStream; got += static_cast<std::int64_t>(chunk)) {
      pipe.Read(static_cast<std::uint32_t>(chunk), target.data());
    }
    writer.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    pipe_seconds += took.count();
  }
  const double pipe_rate = static_cast<double>(kStream) * static_cast<double>(state.iterations()) / pipe_seconds;
  state.SetBytesProcessed(kStream * state.iterations());
  state.counters["vs_memcpy"] = pipe_rate / memcpy_rate;
}
BENCHMARK(BM_PipeMemoryMode)->Arg(64 * 1024)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
