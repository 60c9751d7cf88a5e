// The engine's command exchange (CUsbIO::DoIo) against the simulated scanner.
//
// A command costs what the engine pays per exchange: the access lock taken for the
// exchange, the device file opened by path, the block, the data phase and the
// status byte, the file closed. BM_TestUnitReady gives the microseconds per command
// without a data phase; BM_Read3MiB reads 3 MiB of image data per exchange (MB/s
// in bytes_per_second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/sim_server.h"
#include "simulated_scanner_root.h"
#include "transport/usb_io.h"

namespace {

using namespace pw;

constexpr std::uint32_t kPixels = 1024;   // grey, one byte per pixel
constexpr std::uint32_t kLines = 3072;    // 3 MiB per window
constexpr std::uint32_t kReadSize = kPixels * kLines;

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

// A 300 dpi grey feeder window of kPixels x kLines.
std::vector<std::uint8_t> Window() {
  std::vector<std::uint8_t> data(79, 0);
  Put16(&data[6], 71);
  std::uint8_t* d = data.data() + 8;
  Put16(d + 2, 300);
  Put16(d + 4, 300);
  Put32(d + 14, kPixels * 4);
  Put32(d + 18, kLines * 4);
  d[22] = d[23] = d[24] = 0x80;
  d[25] = 2;
  d[26] = 8;
  d[29] = 0x03;
  d[40] = 0xFF;
  d[41] = 0x1D;
  d[42] = 0xC0;
  d[43] = 0xFF;
  Put16(d + 45, kPixels);
  Put16(d + 47, kLines);
  return data;
}

// The simulated scanner and a transport on it.
class Bench {
 public:
  Bench() {
    const std::vector<engine::DeviceRecord> records = engine::CUsbIO::GetDeviceList();
    if (records.empty() || !io_.InitializeDevice(records.front())) {
      throw std::runtime_error("cannot open the simulated scanner");
    }
    const std::uint8_t on = 1;
    std::uint8_t lamp = 0;
    io_.Send(&on, 1, engine::data_type::kLamp, 0);
    for (int i = 0; i < 10 && lamp != 1; ++i) io_.Read(&lamp, 1, engine::data_type::kLamp, 0);
  }

  engine::CUsbIO& io() { return io_; }
  simscanner::SimServer& server() { return scanner_.server(); }

  // Loads a sheet and starts a scan of one window (not timed).
  bool StartPage() {
    scanner_.server().LoadSheets({simscanner::SheetSpec{}});  // 11 inches: more than kLines
    const std::vector<std::uint8_t> window = Window();
    return io_.SetWindow(window.data(), static_cast<std::uint32_t>(window.size())) && io_.ReserveUnit() &&
           io_.Scan(true, false);
  }

 private:
  bench::SimulatedScannerRoot scanner_;  // first in, last out: the transport closes before the simulator stops
  engine::CUsbIO io_;
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

void BM_TestUnitReady(benchmark::State& state) {
  engine::CUsbIO& io = Shared().io();
  const engine::CommandBlock block = engine::MakeTestUnitReady(0);
  for (auto _ : state) {
    if (!io.DoIo(block.data(), nullptr, 0, 0)) state.SkipWithError("TEST UNIT READY failed");
  }
}
// Time per iteration is the time per command.
BENCHMARK(BM_TestUnitReady)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Read3MiB(benchmark::State& state) {
  Bench& bench = Shared();
  std::vector<std::uint8_t> buffer(kReadSize);
  const engine::CommandBlock block = engine::MakeRead10(engine::data_type::kImage, 0, 0x0A0D, kReadSize);
  for (auto _ : state) {
    state.PauseTiming();
    const bool started = bench.StartPage();
    state.ResumeTiming();
    if (!started || !bench.io().DoIo(block.data(), buffer.data(), kReadSize, 0)) {
      state.SkipWithError("image read failed");
      break;
    }
    state.PauseTiming();
    bench.io().ReleaseUnit(0);
    bench.server().ClearFeeder();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kReadSize);
}
BENCHMARK(BM_Read3MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
