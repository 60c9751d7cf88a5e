// Peak memory of a pw5150-scan run per path and resolution, each figure as a ratio to one page.
//
// Each run scans a batch of sheets (10 unless --sheets=N says otherwise: enough
// for the pipes and buffers to reach their steady size), both sides, from the
// built-in simulated scanner in a fresh root: through the low-level driver,
// through the HAL service on a private bus, and as JPEG pages through the
// engine. The counters are peak resident memory divided by one uncompressed
// 24-bit colour page at that resolution: the client's, and on the HAL path
// also the service copy's and the bus's (processes of their own). A case that
// fails fails the program.
// PW5150_SCAN_PROGRAM names another build of the client to compare with; the
// runs' roots go below PW5150_ROOT when it is set, else below the temporary folder.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "temporary_root.h"
#include "testing/private_dbus_daemon.h"

namespace {

enum class Path { Lld, Hal, EngineJpeg };

const char* PathName(Path path) {
  switch (path) {
    case Path::Lld: return "lld";
    case Path::Hal: return "hal";
    case Path::EngineJpeg: return "engine-jpeg";
  }
  return "?";
}

int g_sheets = 10;
bool g_failed = false;
// Where each run's fresh root is made.
std::filesystem::path g_roots_under;

constexpr const char* kUsage =
    "usage: scan_memory_bench [--sheets=N] [benchmark options]\n"
    "  --sheets=N  sheets each run scans, both sides: 1 to 50 (default 10)\n"
    "Each run's root is made below PW5150_ROOT when it is set, else below the temporary folder.\n\n";

std::string ScanProgram() {
  const char* chosen = std::getenv("PW5150_SCAN_PROGRAM");
  return chosen != nullptr && chosen[0] != '\0' ? chosen : PW5150_SCAN_PROGRAM;
}

// Runs `argv` with `env` added and its output discarded; its exit status and peak resident kilobytes.
struct Run {
  int status = -1;
  long peak_kb = 0;
};

// The environment a child gets: this process's, with `added` entries in place of those of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view kept(*entry);
    const bool replaced = std::any_of(added.begin(), added.end(), [&](const std::string& ours) {
      const std::size_t name_end = ours.find('=') + 1;  // 0 for an entry without '=', which replaces nothing
      return name_end > 0 && kept.substr(0, name_end) == std::string_view(ours).substr(0, name_end);
    });
    if (!replaced) entries.emplace_back(kept);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

std::vector<char*> NullEnded(std::vector<std::string>& strings) {
  std::vector<char*> raw;
  for (std::string& s : strings) raw.push_back(s.data());
  raw.push_back(nullptr);
  return raw;
}

Run RunProgram(std::vector<std::string> argv, const std::vector<std::string>& env) {
  // Everything the child needs is made before the fork: the /proc watcher
  // allocates all the while, and a child that allocated could wait for ever on
  // a lock the watcher held at the fork (the sanitizers' allocator takes none
  // across it).
  std::vector<std::string> environment = ChildEnvironment(env);
  const std::vector<char*> raw_argv = NullEnded(argv);
  const std::vector<char*> raw_env = NullEnded(environment);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execvpe(raw_argv[0], raw_argv.data(), raw_env.data());
    ::_exit(127);
  }
  Run run;
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_kb = usage.ru_maxrss;
  }
  return run;
}

// The largest peak resident size of the service copies and of the bus that run
// in one root, watched while they run (the bus starts and ends the copy itself).
class RootProcessPeaks {
 public:
  explicit RootProcessPeaks(const std::filesystem::path& root)
      : marker_("PW5150_ROOT=" + root.string()), watcher_([this] {
          while (!stop_) {
            Sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~RootProcessPeaks() { Stop(); }
  RootProcessPeaks(const RootProcessPeaks&) = delete;
  RootProcessPeaks& operator=(const RootProcessPeaks&) = delete;

  // Ends the watch with a last look; the figures are final from then on.
  void Stop() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    Sample();
  }
  long service_kb() const { return service_kb_; }
  long bus_kb() const { return bus_kb_; }

 private:
  // What a /proc file holds; empty once its process is gone (a read then fails
  // with ESRCH, which a stream would raise as an exception on this thread).
  static std::string ReadWhole(const std::string& file) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rbe"), &std::fclose);
    std::string text;
    if (!in) return text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) text.append(chunk, got);
    if (std::ferror(in.get())) text.clear();
    return text;
  }
  static long PeakKb(const std::string& folder) {
    const std::string status = ReadWhole(folder + "/status");
    const std::size_t at = status.find("VmHWM:");
    return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
  }
  bool InRoot(const std::string& folder) const {
    const std::string environment = ReadWhole(folder + "/environ");
    for (std::size_t at = 0; at < environment.size();) {
      const std::size_t end = environment.find('\0', at);
      if (environment.compare(at, (end == std::string::npos ? environment.size() : end) - at, marker_) == 0) {
        return true;
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return false;
  }
  void Sample() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return;
    while (const dirent* entry = ::readdir(proc)) {
      if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
      const std::string folder = std::string("/proc/") + entry->d_name;
      std::string name = ReadWhole(folder + "/comm");
      if (!name.empty() && name.back() == '\n') name.pop_back();
      const bool service = name.rfind("PW5150HS", 0) == 0;
      const bool bus = name == "dbus-daemon";
      if ((!service && !bus) || !InRoot(folder)) continue;
      long& peak = service ? service_kb_ : bus_kb_;
      peak = std::max(peak, PeakKb(folder));
    }
    ::closedir(proc);
  }

  const std::string marker_;
  std::atomic<bool> stop_{false};
  long service_kb_ = 0;
  long bus_kb_ = 0;
  std::thread watcher_;  // last: it starts once the rest is ready
};

// A private bus under `root`, configured as the scan wrapper configures it.
std::optional<pw::testing::PrivateDbusDaemon> StartBus(const std::filesystem::path& root, std::string& why) {
  if (RunProgram({PW5150_DEVINSTALL_PROGRAM, "bus-config"}, {"PW5150_ROOT=" + root.string()}).status != 0) {
    why = "pw5150-devinstall bus-config failed";
    return std::nullopt;
  }
  // The bus starts the service copy with the environment it has now.
  ::setenv("PW5150_LIBRARY_PATH", PW5150_ENGINE_FOLDER, 1);
  try {
    return pw::testing::PrivateDbusDaemon::FromConfig(root / "dbus" / "bus.conf");
  } catch (const std::exception& error) {
    why = std::string("no private bus: ") + error.what();
    return std::nullopt;
  }
}

void Fail(benchmark::State& state, const std::string& why) {
  g_failed = true;
  state.SkipWithError(why.c_str());
}

void ScanPeakMemory(benchmark::State& state) {
  const auto path = static_cast<Path>(state.range(0));
  const auto dpi = static_cast<std::uint32_t>(state.range(1));
  // One letter page in 24-bit colour at this resolution.
  const double page_kb = 8.5 * dpi * 11.0 * dpi * 3 / 1024.0;
  long client_kb = 0;
  long service_kb = 0;
  long bus_kb = 0;
  for (auto _ : state) {
    std::optional<pw::bench::TemporaryRoot> temporary_root;  // first: removed after the bus stopped
    try {
      // A PW5150_ROOT not made yet is made, as the scan makes its root.
      std::error_code unmade;
      std::filesystem::create_directories(g_roots_under, unmade);
      temporary_root.emplace(g_roots_under);
    } catch (const std::runtime_error& error) {
      Fail(state, error.what());
      break;
    }
    const std::filesystem::path& root = temporary_root->path();
    std::vector<std::string> env = {"PW5150_ROOT=" + root.string(),
                                    std::string("PW5150_LIBRARY_PATH=") + PW5150_ENGINE_FOLDER, "PW5150_BUS_ADDRESS="};
    std::optional<pw::testing::PrivateDbusDaemon> bus;
    std::optional<RootProcessPeaks> peaks;
    if (path == Path::Hal) {
      std::string why;
      bus = StartBus(root, why);
      if (!bus) {
        Fail(state, why);
        break;
      }
      env.back() = "PW5150_BUS_ADDRESS=" + bus->address();
      peaks.emplace(root);
    }
    const Run run = RunProgram({ScanProgram(), "--sheets", std::to_string(g_sheets), "--resolution",
                                std::to_string(dpi), "--mode", path == Path::EngineJpeg ? "jpeg" : "color",
                                "--output", (root / "pages").string()},
                               env);
    if (peaks) {
      peaks->Stop();
      service_kb = std::max(service_kb, peaks->service_kb());
      bus_kb = std::max(bus_kb, peaks->bus_kb());
    }
    if (run.status != 0) {
      Fail(state, "the scan ended with " + std::to_string(run.status));
      break;
    }
    if (path == Path::Hal && service_kb == 0) {
      Fail(state, "no service copy was seen");
      break;
    }
    client_kb = std::max(client_kb, run.peak_kb);
  }
  state.SetLabel(std::string(PathName(path)) + " " + std::to_string(dpi) + " dpi, " + std::to_string(g_sheets) +
                 " sheets");
  state.counters["page_MB"] = page_kb / 1024.0;
  state.counters["client_per_page"] = static_cast<double>(client_kb) / page_kb;
  if (path == Path::Hal) {
    state.counters["service_per_page"] = static_cast<double>(service_kb) / page_kb;
    state.counters["bus_per_page"] = static_cast<double>(bus_kb) / page_kb;
  }
}
// JPEG pages start at 300 dpi: the scanner cannot compress a page the host must scale.
BENCHMARK(ScanPeakMemory)
    ->Args({static_cast<int>(Path::Lld), 200})
    ->Args({static_cast<int>(Path::Hal), 200})
    ->Args({static_cast<int>(Path::EngineJpeg), 300})
    ->Args({static_cast<int>(Path::Lld), 300})
    ->Args({static_cast<int>(Path::Hal), 300})
    ->Args({static_cast<int>(Path::EngineJpeg), 600})
    ->Args({static_cast<int>(Path::Lld), 600})
    ->Args({static_cast<int>(Path::Hal), 600})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Read before any run sets it to a root of its own.
  g_roots_under = pw::bench::FolderForRunRoots();
  // --sheets=N is ours; the rest is the benchmark library's, whose help follows ours.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) std::fputs(kUsage, stdout);
    if (i > 0 && std::strncmp(argv[i], "--sheets=", 9) == 0) {
      g_sheets = std::atoi(argv[i] + 9);
      if (g_sheets < 1 || g_sheets > 50) {
        std::fprintf(stderr, "scan_memory_bench: --sheets takes 1 to 50\n");
        return 2;
      }
      continue;
    }
    rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
