// Wall and processor time of `./pw5150.sh scan` against the same scan without a bus, every process counted.
//
// Each run scans the built-in simulated scanner's feeder (10 sheets at 600 dpi,
// colour, both sides, unless --sheets=N / --resolution=DPI say otherwise) twice,
// in a fresh root of its own each time: once as the README's command, the wrapper
// from the source tree (its package and build checks, the private dbus-daemon it
// forks away, the client, and the HAL service copy the bus starts), once as the
// client alone with no bus named (it then drives the low-level driver itself).
// The two alternate in order from run to run, so that a change of the machine's
// load falls on both. This process is a child subreaper: whatever a scan starts
// that outlives its parent comes back here and is reaped, so the children's
// resource usage holds the processor time (user + system) of every process of
// the scan. The wall time runs from the start to the command's end.
// A run that fails, or leaves a process running, fails the program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "temporary_root.h"

namespace {

int g_sheets = 10;
int g_dpi = 600;
int g_runs = 5;
bool g_failed = false;
std::filesystem::path g_roots_under;

constexpr const char* kUsage =
    "usage: scan_bus_cost_bench [--sheets=N] [--resolution=DPI] [--runs=N] [benchmark options]\n"
    "  --sheets=N        sheets each scan takes, both sides: 1 to 50 (default 10)\n"
    "  --resolution=DPI  200, 300 or 600 (default 600)\n"
    "  --runs=N          scans of each command, alternating: 1 to 100 (default 5)\n"
    "Each scan's root is made below PW5150_ROOT when it is set, else below the temporary folder.\n"
    "Run it under taskset to keep the scans to chosen cores; its children inherit them.\n\n";

// The environment a scan gets: this process's, without a bus or an engine folder
// named (the wrapper picks its own build's), with `added` in place.
std::vector<std::string> ScanEnvironment(const std::vector<std::string>& added) {
  constexpr std::string_view kDropped[] = {"PW5150_BUS_ADDRESS=", "PW5150_LIBRARY_PATH=", "PW5150_ROOT=",
                                           "PW5150_SCAN_PRESET="};
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view kept(*entry);
    if (std::none_of(std::begin(kDropped), std::end(kDropped), [&](std::string_view d) { return kept.starts_with(d); })) {
      entries.emplace_back(kept);
    }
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

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double ChildrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

std::string CommandName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The processes whose parent is this one (the scan's leftovers, once the command ended).
std::vector<pid_t> OurChildren() {
  std::vector<pid_t> children;
  std::error_code unreadable;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", unreadable)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] < '1' || name[0] > '9') continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + after_name + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid()) {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

struct Scan {
  double wall_s = 0;
  double cpu_s = 0;
  std::vector<std::string> orphans;  // names of the processes that came back to this one
  std::string failure;               // empty when the scan succeeded and left nothing running
};

// Runs `argv` with `env`, output discarded, and reaps it and everything it started.
Scan RunScan(std::vector<std::string> argv, std::vector<std::string> env) {
  Scan scan;
  const std::vector<char*> raw_argv = NullEnded(argv);
  const std::vector<char*> raw_env = NullEnded(env);
  const double cpu_before = ChildrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execve(raw_argv[0], raw_argv.data(), raw_env.data());
    ::_exit(127);
  }
  if (pid < 0) {
    scan.failure = std::string("fork: ") + std::strerror(errno);
    return scan;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  scan.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    scan.failure = WIFEXITED(status) ? "the scan ended with " + std::to_string(WEXITSTATUS(status))
                                     : "the scan was killed by signal " + std::to_string(WTERMSIG(status));
  }
  // The bus, and whatever it started that outlived it, end on their own once the
  // command ends; each is named while a zombie, then reaped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nothing of the scan is left
    }
    if (info.si_pid != 0) {
      scan.orphans.push_back(CommandName(info.si_pid));
      ::waitpid(info.si_pid, nullptr, 0);
      continue;
    }
    if (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    std::string left;
    for (const pid_t child : OurChildren()) {
      left += " " + CommandName(child) + " (" + std::to_string(child) + ")";
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    if (scan.failure.empty()) scan.failure = "left running 30 s after the scan:" + left;
    break;
  }
  scan.cpu_s = ChildrenCpuSeconds() - cpu_before;
  return scan;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double LoadNow() {
  double load[1] = {0};
  return ::getloadavg(load, 1) == 1 ? load[0] : 0;
}

void Fail(benchmark::State& state, const std::string& why) {
  g_failed = true;
  state.SkipWithError(why.c_str());
}

void ScanBusCost(benchmark::State& state) {
  const std::vector<std::string> options = {"--sheets", std::to_string(g_sheets), "--resolution",
                                            std::to_string(g_dpi)};
  std::vector<double> bus_wall, bus_cpu, bare_wall, bare_cpu, wall_ratio, cpu_ratio;
  double load_low = 1e9, load_high = 0;
  for (auto _ : state) {
    for (int run = 0; run < g_runs && !g_failed; ++run) {
      Scan scans[2];  // [0] through the wrapper and the bus, [1] the client alone
      for (int turn = 0; turn < 2; ++turn) {
        const int which = (run + turn) % 2;
        const double load = LoadNow();
        load_low = std::min(load_low, load);
        load_high = std::max(load_high, load);
        std::optional<pw::bench::TemporaryRoot> root;
        try {
          std::error_code unmade;
          std::filesystem::create_directories(g_roots_under, unmade);
          root.emplace(g_roots_under);
        } catch (const std::runtime_error& error) {
          Fail(state, error.what());
          return;
        }
        std::vector<std::string> argv;
        if (which == 0) {
          argv = {PW5150_WRAPPER, "scan"};
        } else {
          argv = {PW5150_SCAN_PROGRAM};
        }
        argv.insert(argv.end(), options.begin(), options.end());
        scans[which] = RunScan(argv, ScanEnvironment({"PW5150_ROOT=" + root->path().string(),
                                                      std::string("PW5150_SCAN_PRESET=") + PW5150_PRESET}));
        if (!scans[which].failure.empty()) {
          Fail(state, std::string(which == 0 ? "./pw5150.sh scan: " : "pw5150-scan: ") + scans[which].failure);
          return;
        }
      }
      // The bus forks away from the wrapper: unless it came back here, it was not counted.
      if (std::find(scans[0].orphans.begin(), scans[0].orphans.end(), "dbus-daemon") == scans[0].orphans.end()) {
        Fail(state, "the wrapper's bus was not reaped here, so its time is not counted");
        return;
      }
      bus_wall.push_back(scans[0].wall_s);
      bus_cpu.push_back(scans[0].cpu_s);
      bare_wall.push_back(scans[1].wall_s);
      bare_cpu.push_back(scans[1].cpu_s);
      wall_ratio.push_back(scans[0].wall_s / scans[1].wall_s);
      cpu_ratio.push_back(scans[0].cpu_s / scans[1].cpu_s);
      std::string came_back;
      for (const std::string& name : scans[0].orphans) came_back += " " + name;
      std::printf("run %d: ./pw5150.sh scan %.2f s wall, %.2f s cpu; pw5150-scan alone %.2f s wall, %.2f s cpu;"
                  " ratios %.2f wall, %.2f cpu (load %.1f; outlived their parents:%s)\n",
                  run + 1, scans[0].wall_s, scans[0].cpu_s, scans[1].wall_s, scans[1].cpu_s, wall_ratio.back(),
                  cpu_ratio.back(), LoadNow(), came_back.c_str());
      std::fflush(stdout);
    }
  }
  if (wall_ratio.empty()) return;
  char label[160];
  std::snprintf(label, sizeof label, "%d dpi, %d sheets, %zu runs each, load %.1f-%.1f", g_dpi, g_sheets,
                wall_ratio.size(), load_low, load_high);
  state.SetLabel(label);
  state.counters["bus_wall_s"] = Median(bus_wall);
  state.counters["bus_cpu_s"] = Median(bus_cpu);
  state.counters["bare_wall_s"] = Median(bare_wall);
  state.counters["bare_cpu_s"] = Median(bare_cpu);
  state.counters["wall_ratio"] = Median(wall_ratio);
  state.counters["wall_ratio_min"] = *std::min_element(wall_ratio.begin(), wall_ratio.end());
  state.counters["wall_ratio_max"] = *std::max_element(wall_ratio.begin(), wall_ratio.end());
  state.counters["cpu_ratio"] = Median(cpu_ratio);
  state.counters["cpu_ratio_min"] = *std::min_element(cpu_ratio.begin(), cpu_ratio.end());
  state.counters["cpu_ratio_max"] = *std::max_element(cpu_ratio.begin(), cpu_ratio.end());
}
BENCHMARK(ScanBusCost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The value of `--name=N` in `arg`, when `arg` is that option.
std::optional<int> Option(const char* arg, std::string_view name) {
  const std::string_view text(arg);
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != '=') return std::nullopt;
  return std::atoi(arg + name.size() + 1);
}

}  // namespace

int main(int argc, char** argv) {
  g_roots_under = pw::bench::FolderForRunRoots();
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) std::fputs(kUsage, stdout);
    if (i == 0) {
      rest.push_back(argv[i]);
    } else if (const auto sheets = Option(argv[i], "--sheets")) {
      g_sheets = *sheets;
    } else if (const auto dpi = Option(argv[i], "--resolution")) {
      g_dpi = *dpi;
    } else if (const auto runs = Option(argv[i], "--runs")) {
      g_runs = *runs;
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (g_sheets < 1 || g_sheets > 50 || (g_dpi != 200 && g_dpi != 300 && g_dpi != 600) || g_runs < 1 || g_runs > 100) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Whatever a scan starts and leaves behind (the bus the wrapper forks away,
  // what the bus starts) becomes this process's child when its parent ends.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    std::perror("scan_bus_cost_bench: prctl(PR_SET_CHILD_SUBREAPER)");
    return 1;
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
