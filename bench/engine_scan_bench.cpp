// Whole duplex colour scans through the engine's exports, from a simulated scanner in its own process.
//
// The question is whether the host path (I/O thread, pipes, demultiplexing,
// image chain, reader) keeps up with the scanner with room to spare: it must
// deliver at least 10 x 53 MB/s, the payload rate of USB 2.0 high speed. Each
// iteration scans letter sheets on both sides in 24-bit colour, job start and
// end included, exactly as a caller drives them (StartScanJob ... EndScanJob).
//
// Counters:
//   bytes_per_second   image bytes handed to the caller, per second of the whole scan
//   x_target           that rate divided by the target (>= 1 meets 10 x 53 MB/s)
//   first_page_ms      from StartScanJob to the first image bytes: the job start's
//                      share (lamp check, calibration, pipes, threads)
//   copies_per_byte    bytes the engine moved with memcpy/memmove per image byte
//                      delivered (the socket's receive into the engine's buffer not
//                      counted; -1 where AddressSanitizer owns memcpy)
//   job_start_ms       StartScanJob and the first StartScan, which starts the job
//                      (buffer, pipes, chains, threads); the lamp poll not counted
//   io_blocked_ms      time per scan the I/O thread waited for room in its pipes
//   io_blocked_share   that time as a share of the scan's wall time
//   host_cpu_s_page    CPU seconds of this process (every engine thread, the
//                      simulator's socket traffic on our side included) per page
//   host_x_target      image bytes per host CPU second over the target: the
//                      host path's own rate on one core, whatever the simulator costs
//   sim_cpu_s_page     CPU seconds of the simulator's process per page: its own
//                      rendering, measured apart
//   peak_mb            the largest resident set of this process during a scan
//   peak_rise_mb       how far the scan raised it above the resident set at its start
//
// The simulator renders its pages in a forked process, so it neither slows the
// engine's threads nor shows in its copy count or peak memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "driver_session.h"
#include "engine_binding.h"
#include "engine_status.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "pw5150/life_cycle.h"
#include "pw5150/pw5150.h"
#include "pw5150/scan_job.h"
#include "pw5150/scan_read.h"
#include "scan_session.h"
#include "scan_settings.h"
#include "simscanner/device_options.h"
#include "simscanner/sim_server.h"
#include "temporary_root.h"
#include "threads/scan_threads.h"

namespace {

std::atomic<std::uint64_t> g_copied{0};

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Every memcpy and memmove of code linked into this program (the engine's
// internals among it) passes here and is counted; libc's own calls are not.
extern "C" {
void* memcpy(void* __restrict to, const void* __restrict from, std::size_t size) noexcept {
  using Fn = void* (*)(void*, const void*, std::size_t);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "memcpy"));
  g_copied.fetch_add(size, std::memory_order_relaxed);
  return real(to, from, size);
}
void* memmove(void* to, const void* from, std::size_t size) noexcept {
  using Fn = void* (*)(void*, const void*, std::size_t);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "memmove"));
  g_copied.fetch_add(size, std::memory_order_relaxed);
  return real(to, from, size);
}
}
constexpr bool kCountsCopies = true;
#else
constexpr bool kCountsCopies = false;
#endif

namespace {

using namespace pw;

constexpr const char* kSerial = "BENCH0001";
constexpr double kTargetBytesPerSecond = 10 * 53e6;
constexpr std::uint32_t kReadChunk = 4u << 20;

// The simulated scanner served by a forked child: it loads the sheets the
// parent asks for over a pipe and ends when the parent closes the pipe.
class ForkedScanner {
 public:
  ForkedScanner() {
    int to_child[2];
    int to_parent[2];
    if (pipe(to_child) != 0 || pipe(to_parent) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      close(to_child[1]);
      close(to_parent[0]);
      _exit(Serve(to_child[0], to_parent[1]));
    }
    close(to_child[0]);
    close(to_parent[1]);
    request_ = to_child[1];
    reply_ = to_parent[0];
    if (!Answered()) throw std::runtime_error("the simulated scanner did not start");
  }
  ~ForkedScanner() {
    close(request_);
    close(reply_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  ForkedScanner(const ForkedScanner&) = delete;
  ForkedScanner& operator=(const ForkedScanner&) = delete;

  bool Load(std::uint32_t sheets) {
    return write(request_, &sheets, sizeof sheets) == static_cast<ssize_t>(sizeof sheets) && Answered();
  }

  // CPU seconds the simulator's process has used so far (user and system).
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  static int Serve(int requests, int replies) {
    try {
      simscanner::DeviceOptions options;
      options.serial = kSerial;
      simscanner::SimServer server(options);
      char ok = 1;
      if (write(replies, &ok, 1) != 1) return 1;
      std::uint32_t sheets = 0;
      while (read(requests, &sheets, sizeof sheets) == static_cast<ssize_t>(sizeof sheets)) {
        server.LoadSheets(std::vector<simscanner::SheetSpec>(sheets));
        if (write(replies, &ok, 1) != 1) return 1;
      }
      return 0;
    } catch (const std::exception&) {
      return 1;
    }
  }
  bool Answered() {
    char ok = 0;
    return read(reply_, &ok, 1) == 1 && ok == 1;
  }

  pid_t pid_ = -1;
  int request_ = -1;
  int reply_ = -1;
};

scan::EngineExports LinkedEngine() {
  scan::EngineExports e;
  e.InitializeDriver = InitializeDriver;
  e.GetDeviceList = GetDeviceList;
  e.SelectDevice = SelectDevice;
  e.InitializeScanner = InitializeScanner;
  e.GetScannerStatus = GetScannerStatus;
  e.GetScannerStatusEx = GetScannerStatusEx;
  e.GetLastStatusCode = GetLastStatusCode;
  e.TerminateDriver = TerminateDriver;
  e.StartScanJob = StartScanJob;
  e.GetADFStatus = GetADFStatus;
  e.SetScanParameter = SetScanParameter;
  e.StartScan = StartScan;
  e.ReadScanEx2 = ReadScanEx2;
  e.StopScan = StopScan;
  e.DoCancel = DoCancel;
  e.EndScanJob = EndScanJob;
  return e;
}

// A private root, the forked scanner installed in its registry, the engine opened on it.
class ScanBench {
 public:
  ScanBench() : scanner_(std::make_unique<ForkedScanner>()), engine_(LinkedEngine()) {
    const std::string path = stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, kSerial});
    registry::Key key;
    if (key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000")) != win::ERROR_SUCCESS ||
        key.SetString(stillimage::kSymbolicNameValue, path) != win::ERROR_SUCCESS ||
        key.SetString(stillimage::kBackendValue, stillimage::BackendName(stillimage::Backend::Simulator)) !=
            win::ERROR_SUCCESS) {
      throw std::runtime_error("cannot install the simulated scanner");
    }
    session_ = std::make_unique<scan::DriverSession>(engine_);
    session_->OpenScanner(scan::UsbDeviceAddress(simscanner::kVendorId, simscanner::kProductId, kSerial));
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadChunk);
    // The lamp's warm-up belongs to no scan that is timed.
    const pw5150::ScanParameter parameter = scan::MakeScanParameter(scan::ScanSettings{});
    if (scan::SetScanParameterWhenWarm(engine_, parameter)) throw std::runtime_error("the lamp does not warm up");
  }
  ~ScanBench() {
    session_.reset();
    scanner_.reset();
  }

  bool Load(std::uint32_t sheets) { return scanner_->Load(sheets); }
  double SimulatorCpuSeconds() const { return scanner_->CpuSeconds(); }
  // Of the last ScanFeeder: seconds until the first image bytes arrived.
  double first_bytes_seconds() const { return first_bytes_seconds_; }
  // Of the last ScanFeeder: seconds in StartScanJob and the first StartScan,
  // which starts the job (buffer, pipes, chains, threads).
  double job_start_seconds() const { return job_start_seconds_; }

  // One batch job over every sheet in the feeder; the image bytes delivered, or
  // nothing when a call failed (its name in `failed`).
  std::uint64_t ScanFeeder(const pw5150::ScanParameter& parameter, std::string& failed) {
    const auto start = std::chrono::steady_clock::now();
    first_bytes_seconds_ = 0;
    job_start_seconds_ = 0;
    double parameter_seconds = 0;  // the lamp poll before the first page is no part of the job start
    std::uint64_t delivered = 0;
    if (StartScanJob() == 0) return Fail(failed, "StartScanJob");
    for (;;) {
      std::uint8_t adf = 0;
      if (GetADFStatus(&adf) == 0) return Fail(failed, "GetADFStatus");
      if ((adf & 1) == 0) break;
      const auto parameter_start = std::chrono::steady_clock::now();
      if (scan::SetScanParameterWhenWarm(engine_, parameter)) return Fail(failed, "SetScanParameter");
      if (job_start_seconds_ == 0) {
        parameter_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - parameter_start).count();
      }
      for (int side = 0; side < 2; ++side) {
        const bool starts_job = job_start_seconds_ == 0;
        if (StartScan() == 0) return Fail(failed, "StartScan");
        if (starts_job) {
          job_start_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
                               parameter_seconds;
        }
        for (;;) {
          pw5150::IOStatus2 io;
          std::memset(&io, 0, sizeof io);
          io.dwSize = pw5150::kIOStatus2Size;
          io.dwFlags = pw5150::kReadEffectiveFields;
          io.pBuffer = buffer_.get();
          io.dwBufferSize = kReadChunk;
          if (ReadScanEx2(&io) == 0) return Fail(failed, "ReadScanEx2");
          if (delivered == 0 && io.dwEffectiveSize != 0) {
            first_bytes_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          }
          delivered += io.dwEffectiveSize;
          if ((io.bStatus[0] & pw5150::kPageEnded) != 0) break;
          if (io.dwEffectiveSize == 0) return Fail(failed, "ReadScanEx2 (no image)");
        }
        if (StopScan() == 0) return Fail(failed, "StopScan");
      }
    }
    if (EndScanJob() == 0) return Fail(failed, "EndScanJob");
    return delivered;
  }

 private:
  std::uint64_t Fail(std::string& failed, const char* call) {
    failed = std::string(call) + " failed: " + scan::DescribeStatus(scan::ReadEngineStatus(engine_));
    EndScanJob();
    return 0;
  }

  bench::TemporaryRoot root_;  // first: made before the scanner starts, removed after it stopped
  std::unique_ptr<ForkedScanner> scanner_;
  scan::EngineExports engine_;
  std::unique_ptr<scan::DriverSession> session_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  double first_bytes_seconds_ = 0;
  double job_start_seconds_ = 0;
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1024.0;  // kB
  }
  return 0;
}

// Starts a new high-water mark of the resident set (Linux: clear_refs 5).
void ResetPeakResidentSet() { std::ofstream("/proc/self/clear_refs") << "5"; }

ScanBench& Shared() {
  static ScanBench bench;
  return bench;
}

void BM_DuplexColorScan(benchmark::State& state) {
  const auto dpi = static_cast<std::uint16_t>(state.range(0));
  const auto sheets = static_cast<std::uint32_t>(state.range(1));
  ScanBench& bench = Shared();
  const pw5150::ScanParameter parameter = scan::MakeScanParameter(scan::ScanSettings{scan::ColorMode::Color, dpi});
  std::uint64_t delivered = 0;
  std::uint64_t copied = 0;
  std::uint64_t blocked_ns = 0;
  double seconds = 0;
  double first_bytes = 0;
  double job_start = 0;
  double host_cpu = 0;
  double sim_cpu = 0;
  double peak = 0;
  double peak_rise = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!bench.Load(sheets)) {
      state.SkipWithError("the simulated scanner takes no paper");
      break;
    }
    const std::uint64_t copied_before = g_copied.load();
    ResetPeakResidentSet();
    const double resident_before = StatusMiB("VmRSS");
    const double host_cpu_before = ProcessCpuSeconds();
    const double sim_cpu_before = bench.SimulatorCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    std::string failed;
    const std::uint64_t bytes = bench.ScanFeeder(parameter, failed);
    state.PauseTiming();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    copied += g_copied.load() - copied_before;
    host_cpu += ProcessCpuSeconds() - host_cpu_before;
    sim_cpu += bench.SimulatorCpuSeconds() - sim_cpu_before;
    const double high_water = StatusMiB("VmHWM");
    peak = std::max(peak, high_water);
    peak_rise = std::max(peak_rise, high_water - resident_before);
    blocked_ns += engine::IOThreadBlockedNanoseconds();
    first_bytes += bench.first_bytes_seconds();
    job_start += bench.job_start_seconds();
    state.ResumeTiming();
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      break;
    }
    delivered += bytes;
  }
  if (delivered == 0 || seconds <= 0) return;
  const double iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(delivered));
  state.counters["x_target"] = static_cast<double>(delivered) / seconds / kTargetBytesPerSecond;
  state.counters["copies_per_byte"] = kCountsCopies ? static_cast<double>(copied) / static_cast<double>(delivered) : -1;
  state.counters["io_blocked_ms"] = static_cast<double>(blocked_ns) / 1e6 / iterations;
  state.counters["first_page_ms"] = first_bytes * 1e3 / iterations;
  state.counters["job_start_ms"] = job_start * 1e3 / iterations;
  state.counters["io_blocked_share"] = static_cast<double>(blocked_ns) / 1e9 / seconds;
  const double pages = 2.0 * sheets * iterations;
  state.counters["host_cpu_s_page"] = host_cpu / pages;
  state.counters["host_x_target"] = host_cpu > 0 ? static_cast<double>(delivered) / host_cpu / kTargetBytesPerSecond : 0;
  state.counters["sim_cpu_s_page"] = sim_cpu / pages;
  state.counters["peak_mb"] = peak;
  state.counters["peak_rise_mb"] = peak_rise;
}
// 300 dpi: two letter sheets (4 pages, 101 MB); 600 dpi: one sheet (2 pages, 202 MB).
BENCHMARK(BM_DuplexColorScan)->Args({300, 2})->Args({600, 1})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
