// Read's own cost per raster block (the LLD answers at once and writes nothing), as a share of the block's time at 40 MB/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "console_session.h"
#include "fake_lld.h"
#include "hal_bench_support.h"
#include "kel_hal_scanner.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/dylib/library.h"
#include "platform/dylib/search_path.h"
#include "temporary_root.h"
#include "vbuffer/vbuffer_interfaces.h"
#include "vbuffer_registration.h"

namespace {

using namespace pw;

constexpr int kBlocksPerRead = 16;
constexpr double kScannerBytesPerSecond = 40e6;

void BM_ReadPerBlock(benchmark::State& state) {
  const std::int64_t block_size = state.range(0);
  const bench::TemporaryRoot root;
  if (!vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER)) throw std::runtime_error("no buffer classes");
  dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER});
  hal::SetActiveConsoleSessionForTesting(1);
  dylib::Library fake = dylib::Library::Open(std::string(PW_FAKE_LLD_FOLDER) + "/libPW5150LD.so");
  hal::testing::FakeLld* lld = fake.Function<hal::testing::FakeLld* (*)()>(kPwFakeLldStateName)();
  lld->record_calls = false;
  hal::testing::ReadAnswer answer = hal::testing::GoodRead(static_cast<std::uint32_t>(block_size), 1, bench::HalReadMetadata(block_size));
  answer.fill = false;  // the LLD's own work is not measured
  lld->endless_read = answer;

  {
    hal::CKELHALScanner scanner(nullptr, u"\\\\?\\usb#vid_1234&pid_5150#B#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
                                u"libPW5150LD.so", u"", false);
    com::VARIANT pid{};
    pid.vt = com::VT_UI4;
    pid.ulVal = 1;
    com::VARIANT none{};
    com::Bstr out;
    scanner.raw_Control(35, nullptr, out.Put(), &pid, &none);
    scanner.raw_Control(14, nullptr, out.Put(), &none, &none);
    com::LONG status = 0;
    scanner.raw_LockScanner(1, &status, 1000);

    const bench::HalReadBuffers buffers(block_size, kBlocksPerRead);

    for (auto _ : state) {
      if (scanner.raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 6) != com::S_OK) {
        state.SkipWithError("Read failed");
        break;
      }
    }
    const double blocks_read = static_cast<double>(state.iterations()) * kBlocksPerRead;
    state.SetItemsProcessed(static_cast<std::int64_t>(blocks_read));
    // Seconds per block of Read's own work over the seconds the scanner takes to
    // deliver the block (goal: under 0.01 for 1 MiB blocks).
    state.counters["share_of_block_time"] = benchmark::Counter(
        kBlocksPerRead * static_cast<double>(block_size) / kScannerBytesPerSecond,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  hal::SetActiveConsoleSessionForTesting(std::nullopt);
}

BENCHMARK(BM_ReadPerBlock)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
