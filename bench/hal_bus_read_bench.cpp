// Read over the bus: the round trip of one call and the per-block overhead of bus and shared memory, as a share of a block's time at 40 MB/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "hal/kelhal.h"
#include "hal_bus_bench_support.h"
#include "in_process_service.h"
#include "local_server_activator.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace {

using namespace pw;

constexpr int kBlocksPerRead = 16;
constexpr double kScannerBytesPerSecond = 40e6;
constexpr const char16_t* kDevice = u"\\\\?\\usb#vid_1234&pid_5150#B#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// The device is locked, as a client's is while it reads.
com::ComPtr<hal::IKELHAL> LockedInstance() {
  hal::bus::InstallLocalServerActivator();
  auto hal = bench::ConnectedInstance();
  com::LONG status = 0;
  hal->LockScanner(::getpid(), &status, 1000);
  return hal;
}

void BM_BusRoundTrip(benchmark::State& state) {
  bench::FakeLldBusRoot setup(1 << 20);
  {
    hal::testing::InProcessService service(kDevice);
    auto hal = LockedInstance();
    for (auto _ : state) {
      com::LONG status = 0;
      // A lock of the lock holder: answered by the scanner object at once.
      benchmark::DoNotOptimize(hal->LockScanner(::getpid(), &status, 0));
    }
  }
  com::SetLocalServerActivator({});
}

void BM_BusReadPerBlock(benchmark::State& state) {
  const std::int64_t block_size = state.range(0);
  bench::FakeLldBusRoot setup(block_size);
  {
    hal::testing::InProcessService service(kDevice);
    auto hal = LockedInstance();
    const bench::HalReadBuffers buffers(block_size, kBlocksPerRead);
    for (auto _ : state) {
      if (hal->Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 6) != com::S_OK) {
        state.SkipWithError("Read failed");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerRead);
    // Seconds per block of bus, shared memory and Read over the seconds the
    // scanner takes to deliver the block (goal: under 0.01 for 1 MiB blocks).
    state.counters["share_of_block_time"] = benchmark::Counter(
        kBlocksPerRead * static_cast<double>(block_size) / kScannerBytesPerSecond,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  com::SetLocalServerActivator({});
}

BENCHMARK(BM_BusRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Real time: the service and the bus daemon work in other threads and processes.
BENCHMARK(BM_BusReadPerBlock)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
