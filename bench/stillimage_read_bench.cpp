// Image reads from the simulated scanner through the still-image device layer, against memcpy.
//
// Each read is one whole command exchange as the engine runs it: the 10-byte
// READ(10) block, the data phase and the status byte, over a device file opened
// by path. The layer must not be what limits a USB 2.0 scanner: the reads should
// reach at least ten times the 53 MB/s that high speed carries (the counter
// x_usb2 shows the multiple).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_file.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/sim_server.h"
#include "simulated_scanner_root.h"

namespace {

using namespace pw;

constexpr double kUsb2HighSpeedBytesPerSecond = 53e6;

// The simulated scanner and one device file opened on it.
class Bench {
 public:
  Bench() {
    if (const std::uint32_t error = stillimage::OpenDeviceFile(scanner_.path(), file_)) {
      throw std::runtime_error("cannot open the simulated scanner: error " + std::to_string(error));
    }
    file_->SetTimeouts({30000, 30000});
  }
  ~Bench() { file_.reset(); }

  // READ(10) of raw image data: block, data phase, status byte.
  bool Read(std::vector<std::uint8_t>& buffer) {
    const auto length = static_cast<std::uint32_t>(buffer.size());
    const std::uint8_t block[10] = {0x28, 0, 0x9A, 0, 0x0A, 0x0D, static_cast<std::uint8_t>(length >> 16),
                                    static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0};
    std::size_t count = 0;
    if (file_->Write(block, count) != win::ERROR_SUCCESS || count != sizeof block) return false;
    for (std::size_t done = 0; done < buffer.size(); done += count) {
      if (file_->Read(std::span(buffer).subspan(done), count) != win::ERROR_SUCCESS || count == 0) return false;
    }
    std::uint8_t status = 0xFF;
    return file_->Read({&status, 1}, count) == win::ERROR_SUCCESS && count == 1 && status == 0;
  }

  const std::string& path() const { return scanner_.path(); }

 private:
  bench::SimulatedScannerRoot scanner_;  // first in, last out: the file closes before the simulator stops
  std::unique_ptr<stillimage::DeviceFile> file_;
};

Bench& Shared() {
  static Bench bench;
  return bench;
}

void ImageRead(benchmark::State& state) {
  Bench& bench = Shared();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!bench.Read(buffer)) {
      state.SkipWithError("the read failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  const auto bytes = static_cast<double>(state.iterations()) * static_cast<double>(buffer.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["x_usb2"] =
      benchmark::Counter(bytes / kUsb2HighSpeedBytesPerSecond, benchmark::Counter::kIsRate);
}

void Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(static_cast<std::size_t>(state.range(0)), 0x5A);
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}

// The engine opens the device file for every command exchange.
void OpenClose(benchmark::State& state) {
  Bench& bench = Shared();
  for (auto _ : state) {
    std::unique_ptr<stillimage::DeviceFile> file;
    if (stillimage::OpenDeviceFile(bench.path(), file) != win::ERROR_SUCCESS) {
      state.SkipWithError("the open failed");
      break;
    }
  }
}

BENCHMARK(ImageRead)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->UseRealTime();
BENCHMARK(Memcpy)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20);
BENCHMARK(OpenClose)->UseRealTime();

}  // namespace
