// Root's batch time through the running service copy, alone and while four other clients loop opening and closing its scanner, on a machine whose cores are kept busy.
//
// Each case starts, in a root of its own, the stack the service tests run
// (tests/service: a pw5150-simd, its device installed by pw5150-devinstall, a
// private bus and the device's program copy started as a service), scans one
// sheet that is not timed (the copy's first batch, which calibrates), then
// times batches of five duplex sheets, grey 300 dpi, through the in-process
// HAL, back to back, each from a feeder loaded afresh. The loaded case times
// them while four clients loop as fast as they are answered through a new
// connection and object, code 14, a button poll when it opened, and code 15
// (the service tests' loopers).
//
// The machine is kept busy as a shared machine is, every core taken by other
// users' programs: before any case starts, this process starts CPU-bound loops
// on each core it may run on, each pinned to its core and in a session of its
// own, so that with the kernel's autogroup scheduling each is a group of its own
// and weighs on the stack as a busy user's programs do, not as threads of one
// group. They end with this process, however it ends. Run it under taskset to
// choose the cores.
//
// Counters: batch_ms, the median batch (also the case's time), with
// batch_min_ms and batch_max_ms; in the loaded case open_close_per_s, the
// loopers' opens answered a second (each followed by its close) while the
// batches ran. A batch that does not end ok with every page, or a looper's
// answer other than S_OK or busy, fails the case, naming it, and the program.
//
//   PW5150_BUSY_LOOPS_PER_CORE  busy loops on each core (default 3; 0 for an idle machine)
//   PW5150_LOOP_BATCHES         timed batches of each case (default 15; the CTest smoke pass 1)
//   PW5150_LOOP_SHEETS          sheets of a timed batch (default 5; the smoke pass 1)
// The roots are made below PW5150_ROOT when it is set, else below the temporary folder.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "open_close_loopers.h"
#include "running_service_stack.h"
#include "temporary_root.h"
#include "testing/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLoopers = 4;
// Longer than any step of a case takes on a machine whose cores are all busy;
// each wait ends as its event comes.
constexpr std::chrono::minutes kLongestStep{2};

bool g_failed = false;
std::filesystem::path g_roots_under;

int Setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 1000) {
    std::fprintf(stderr, "opens_beside_scan_bench: %s takes a count from 0 to 1000, not \"%s\"\n", name, text);
    std::exit(2);
  }
  return static_cast<int>(value);
}

// CPU-bound loops, `per_core` on each core this process may run on, each
// pinned to its core and in a session of its own. A ChildProcess's warden
// kills its loop when this process ends, whichever way.
class BusyCores {
 public:
  explicit BusyCores(int per_core) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) throw std::runtime_error("sched_getaffinity failed");
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      ++cores_;
      for (int i = 0; i < per_core; ++i) {
        loops_.push_back(pw::testing::ChildProcess::Fork([cpu]() -> int {
          ::setsid();
          cpu_set_t one;
          CPU_ZERO(&one);
          CPU_SET(cpu, &one);
          ::sched_setaffinity(0, sizeof one, &one);
          volatile std::uint64_t spins = 0;
          for (;;) spins = spins + 1;
        }));
      }
    }
  }
  int cores() const { return cores_; }
  std::size_t loops() const { return loops_.size(); }

 private:
  int cores_ = 0;
  std::vector<pw::testing::ChildProcess> loops_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double LoadNow() {
  double load[1] = {0};
  return ::getloadavg(load, 1) == 1 ? load[0] : 0;
}

// One batch of `sheets` fed afresh, through the running copy; its seconds.
// Throws std::runtime_error when it does not end ok with both sides of every
// sheet, in order.
double ScanBatch(pw::testing::RunningServiceStack& stack, int sheets) {
  stack.SendToSimulator("load " + std::to_string(sheets));
  std::vector<pw::scan::ScannedPage> pages;
  const auto start = Clock::now();
  const pw::scan::BatchResult result = stack.ScanThroughService(pages);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!result.ok) throw std::runtime_error("the batch failed: " + result.failure);
  const std::size_t expected = 2 * static_cast<std::size_t>(sheets);
  if (pages.size() != expected) {
    throw std::runtime_error("the batch ended ok with " + std::to_string(pages.size()) + " pages of " +
                             std::to_string(expected));
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const pw::scan::PageSide side = i % 2 == 0 ? pw::scan::PageSide::Front : pw::scan::PageSide::Rear;
    if (pages[i].sheet != i / 2 + 1 || pages[i].side != side) {
      throw std::runtime_error("page " + std::to_string(i + 1) + " came as sheet " + std::to_string(pages[i].sheet) +
                               (pages[i].side == pw::scan::PageSide::Front ? " front" : " rear"));
    }
  }
  return seconds;
}

void BM_BatchesBesideOpenCloseLoopers(benchmark::State& state) {
  const int loopers_wanted = static_cast<int>(state.range(0));
  const int batches = std::max(1, Setting("PW5150_LOOP_BATCHES", 15));
  const int sheets = std::max(1, Setting("PW5150_LOOP_SHEETS", 5));
  std::vector<double> seconds;
  std::uint64_t opens = 0;
  double opens_seconds = 0;
  double load_low = 1e9;
  double load_high = 0;
  for (auto _ : state) {
    std::string doing = "starting the stack";
    try {
      std::error_code unmade;
      std::filesystem::create_directories(g_roots_under, unmade);
      const pw::bench::TemporaryRoot root(g_roots_under);  // first: removed after the stack stopped
      pw::testing::RunningServiceStack stack;
      stack.Install();
      if (!stack.StartService()) throw std::runtime_error("the copy did not find the device at its start");
      doing = "the untimed first batch";
      ScanBatch(stack, 1);
      std::optional<pw::testing::OpenCloseLoopers> loopers;  // after the stack: gone before it stops
      if (loopers_wanted > 0) {
        doing = "starting the loopers";
        loopers.emplace(static_cast<std::size_t>(loopers_wanted));
        const auto each_answered = [&] { return loopers->opens() >= static_cast<std::uint64_t>(loopers_wanted); };
        if (!pw::testing::WaitUntil(each_answered, kLongestStep)) {
          throw std::runtime_error("the loopers' opens were not answered");
        }
      }
      for (int b = 0; b < batches; ++b) {
        doing = "batch " + std::to_string(b + 1) + " of " + std::to_string(batches);
        const double load = LoadNow();
        load_low = std::min(load_low, load);
        load_high = std::max(load_high, load);
        const std::uint64_t opens_before = loopers ? loopers->opens() : 0;
        seconds.push_back(ScanBatch(stack, sheets));
        if (loopers) {
          opens += loopers->opens() - opens_before;
          opens_seconds += seconds.back();
        }
      }
      if (loopers && loopers->odd_answers() != 0) {
        throw std::runtime_error("the loopers had " + std::to_string(loopers->odd_answers()) +
                                 " answers other than S_OK and busy");
      }
    } catch (const std::exception& error) {
      g_failed = true;
      state.SkipWithError((doing + ": " + error.what()).c_str());
      return;
    }
    state.SetIterationTime(Median(seconds));
  }
  char label[96];
  std::snprintf(label, sizeof label, "%d sheets a batch, load %.1f-%.1f", sheets, load_low, load_high);
  state.SetLabel(label);
  state.counters["batch_ms"] = Median(seconds) * 1000;
  state.counters["batch_min_ms"] = *std::min_element(seconds.begin(), seconds.end()) * 1000;
  state.counters["batch_max_ms"] = *std::max_element(seconds.begin(), seconds.end()) * 1000;
  state.counters["batches"] = static_cast<double>(seconds.size());
  if (loopers_wanted > 0) state.counters["open_close_per_s"] = static_cast<double>(opens) / opens_seconds;
}

BENCHMARK(BM_BatchesBesideOpenCloseLoopers)
    ->ArgName("loopers")
    ->Arg(0)
    ->Arg(kLoopers)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Read before any case sets it to a root of its own.
  g_roots_under = pw::bench::FolderForRunRoots();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  {
    // Forked before any thread of this process starts: a child forked while
    // another thread allocates could wait for ever on that thread's lock.
    const BusyCores busy(Setting("PW5150_BUSY_LOOPS_PER_CORE", 3));
    benchmark::AddCustomContext("busy_loops", std::to_string(busy.loops()) + " on " + std::to_string(busy.cores()) +
                                                  " cores, each in a session of its own");
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
