// Read over the bus: the round trip of one call and the per-block overhead of bus and shared memory, as a share of a block's time at 40 MB/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "console_session.h"
#include "fake_lld.h"
#include "hal_bench_support.h"
#include "hal/coclasses.h"
#include "hal/kelhal.h"
#include "in_process_service.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/dylib/library.h"
#include "platform/dylib/search_path.h"
#include "temporary_root.h"
#include "vbuffer/vbuffer_interfaces.h"
#include "vbuffer_registration.h"

namespace {

using namespace pw;

constexpr int kBlocksPerRead = 16;
constexpr double kScannerBytesPerSecond = 40e6;
constexpr const char16_t* kDevice = u"\\\\?\\usb#vid_1234&pid_5150#B#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// A temporary root with the buffer classes and the fake LLD answering every Read at once.
struct Setup {
  explicit Setup(std::int64_t block_size) {
    if (!vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER)) throw std::runtime_error("no buffer classes");
    dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER});
    hal::SetActiveConsoleSessionForTesting(1);
    fake = dylib::Library::Open(std::string(PW_FAKE_LLD_FOLDER) + "/libPW5150LD.so");
    auto* lld = fake.Function<hal::testing::FakeLld* (*)()>(kPwFakeLldStateName)();
    lld->record_calls = false;
    hal::testing::ReadAnswer answer =
        hal::testing::GoodRead(static_cast<std::uint32_t>(block_size), 1, bench::HalReadMetadata(block_size));
    answer.fill = false;  // the LLD's own work is not measured
    lld->endless_read = answer;
  }
  ~Setup() { hal::SetActiveConsoleSessionForTesting(std::nullopt); }
  bench::TemporaryRoot root;
  dylib::Library fake;
};

com::ComPtr<hal::IKELHAL> ConnectedInstance() {
  hal::bus::InstallLocalServerActivator();
  com::ComPtr<hal::IKELHAL> hal;
  com::CoCreateInstance(hal::kScannerCoclasses[0], nullptr, com::CLSCTX_LOCAL_SERVER, hal::IKELHAL::kIid,
                        hal.PutVoid());
  if (!hal) throw std::runtime_error("no instance");
  com::VARIANT pid{};
  pid.vt = com::VT_UI4;
  pid.ulVal = static_cast<std::uint32_t>(::getpid());
  com::VARIANT none{};
  com::Bstr out;
  hal->Control(35, nullptr, out.Put(), &pid, &none);
  hal->Control(14, nullptr, out.Put(), &none, &none);
  com::LONG status = 0;
  hal->LockScanner(::getpid(), &status, 1000);
  return hal;
}

void BM_BusRoundTrip(benchmark::State& state) {
  Setup setup(1 << 20);
  {
    hal::testing::InProcessService service(kDevice);
    auto hal = ConnectedInstance();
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
  Setup setup(block_size);
  {
    hal::testing::InProcessService service(kDevice);
    auto hal = ConnectedInstance();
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
