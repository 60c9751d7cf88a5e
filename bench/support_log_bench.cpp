// Cost of a log call whose level is off: the guard every call site runs before formatting.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "support/log/log_block.h"
#include "support/log/log_holder.h"

namespace {

// Counts allocations so the benchmark shows that an off level allocates nothing.
std::atomic<std::size_t> g_allocations{0};

class BenchLogger : public pw::support::LogBlock {
 public:
  using LogBlock::LogBlock;

 protected:
  const char* FeatureLiteral() const override { return "KEL 5150 LLD"; }
};

class NullLog : public pw::support::CLogInterface {
 protected:
  void EmitEntry(std::uint32_t, std::uint32_t, std::uint32_t, const char*, const char*, const char*) override {}
};

void LogIfOn(BenchLogger& logger, int value) {
  if ((logger._getFeatureFlag() & pw::support::kLogInfo) && logger.GetLogObject()) {
    logger.LogFmtInfo("value %d", value);
  }
}

void Report(benchmark::State& state, std::size_t before) {
  state.counters["allocations/call"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}

// Bound to a log object, the feature's mask has the level off.
void BM_LogOffBound(benchmark::State& state) {
  pw::support::CLogInterfacePtr holder;
  holder.Set(std::make_shared<NullLog>());
  BenchLogger logger(&holder);
  logger.GetLogObject();
  const std::size_t before = g_allocations.load();
  for (auto _ : state) LogIfOn(logger, 42);
  Report(state, before);
}
BENCHMARK(BM_LogOffBound);

// No log object at all (the diagnostic thread is not running).
void BM_LogOffNoLogObject(benchmark::State& state) {
  pw::support::CLogInterfacePtr holder;
  BenchLogger logger(&holder);
  const std::size_t before = g_allocations.load();
  for (auto _ : state) LogIfOn(logger, 42);
  Report(state, before);
}
BENCHMARK(BM_LogOffNoLogObject);

}  // namespace

// These replace the global operators; GCC cannot see that they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
