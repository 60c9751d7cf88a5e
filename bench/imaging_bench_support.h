// What the imaging benchmarks share: test content, the memcpy baseline and the rate counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/chain/image_process_chain.h"

namespace pw::bench {

inline constexpr std::uint32_t kA4Pixels = 2480;  // 300 dpi
inline constexpr std::uint32_t kBlockLines = 64;
inline constexpr double kUsbBytesPerSecond = 53e6;  // USB 2.0 high speed

// Noisy mid-tone content, so branches of the stages are not all predicted.
inline std::vector<std::uint8_t> Content(std::size_t bytes) {
  std::vector<std::uint8_t> data(bytes);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < bytes; ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = static_cast<std::uint8_t>(64 + (i % 128) + ((seed >> 16) & 31));
  }
  return data;
}

// Best of several copies of a 16 MiB buffer: one core's memory bandwidth.
inline double MemcpyBytesPerSecond() {
  static const double rate = [] {
    constexpr std::size_t kBytes = 16u << 20;
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes);
    double best = 0;
    for (int round = 0; round < 8; ++round) {
      const auto start = std::chrono::steady_clock::now();
      std::memcpy(to.data(), from.data(), kBytes);
      benchmark::DoNotOptimize(to.data());
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      best = std::max(best, kBytes / took.count());
    }
    return best;
  }();
  return rate;
}

// Input bytes per second, as a multiple of memcpy (x_memcpy) and of USB 2.0 (x_usb).
inline void ReportRates(benchmark::State& state, std::size_t bytes_per_iteration) {
  const auto total = static_cast<double>(bytes_per_iteration) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["x_memcpy"] = benchmark::Counter(total / MemcpyBytesPerSecond(), benchmark::Counter::kIsRate);
  state.counters["x_usb"] = benchmark::Counter(total / kUsbBytesPerSecond, benchmark::Counter::kIsRate);
}

// Runs one block of content of `block_bytes` through `chain` per iteration and reports the rates.
inline void TimeChainBlocks(benchmark::State& state, pw::engine::ImageProcessChain& chain, std::size_t block_bytes) {
  const std::vector<std::uint8_t> block = Content(block_bytes);
  for (auto _ : state) {
    pw::engine::ChainBlock out;
    if (!chain.ProcessBlock(block.data(), block.size(), out)) {
      state.SkipWithError("the chain failed");
      return;
    }
    benchmark::DoNotOptimize(out.data);
  }
  ReportRates(state, block_bytes);
}

// A copy of one colour block of an A4 line strip: the baseline row of each report.
inline void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{kA4Pixels} * 3 * kBlockLines;
  std::vector<std::uint8_t> from = Content(bytes), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  ReportRates(state, bytes);
}

}  // namespace pw::bench
