// Peak memory of a pw5150-scan run per path and resolution, as a ratio to one page's size.
//
// Each run scans one sheet, both sides, colour, from the built-in simulated
// scanner in a fresh root: through the low-level driver, through the HAL
// service on a private bus, and as JPEG pages through the engine. The counters
// are the client's peak resident memory (the service copy is a process of its
// own) and that peak divided by one uncompressed page at that resolution.
// PW5150_SCAN_PROGRAM names another build of the client to compare with.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temporary_root.h"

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

std::string ScanProgram() {
  const char* chosen = std::getenv("PW5150_SCAN_PROGRAM");
  return chosen != nullptr && chosen[0] != '\0' ? chosen : PW5150_SCAN_PROGRAM;
}

// Runs `argv` with `env` added and its output discarded; its exit status and peak resident kilobytes.
struct Run {
  int status = -1;
  long peak_kb = 0;
};

Run RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> raw;
    for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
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

// A private bus under `root`, configured as the scan wrapper configures it.
class Bus {
 public:
  explicit Bus(const std::filesystem::path& root) {
    const std::string root_env = "PW5150_ROOT=" + root.string();
    if (RunProgram({PW5150_DEVINSTALL_PROGRAM, "bus-config"}, {root_env}).status != 0) return;
    const std::filesystem::path socket = root / "dbus" / "bus.socket";
    pid_ = ::fork();
    if (pid_ == 0) {
      // The bus starts the service copy with its own environment.
      ::setenv("PW5150_ROOT", root.c_str(), 1);
      ::setenv("PW5150_LIBRARY_PATH", PW5150_ENGINE_FOLDER, 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      const std::string config = "--config-file=" + (root / "dbus" / "bus.conf").string();
      ::execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (std::filesystem::exists(socket)) address_ = "unix:path=" + socket.string();
  }
  ~Bus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

void ScanPeakMemory(benchmark::State& state) {
  const auto path = static_cast<Path>(state.range(0));
  const auto dpi = static_cast<std::uint32_t>(state.range(1));
  // One letter page in 24-bit colour at this resolution.
  const double page_bytes = 8.5 * dpi * 11.0 * dpi * 3;
  long peak_kb = 0;
  for (auto _ : state) {
    const pw::bench::TemporaryRoot temporary_root;  // first: removed after the bus stopped
    const std::filesystem::path& root = temporary_root.path();
    std::optional<Bus> bus;
    std::vector<std::string> env = {"PW5150_ROOT=" + root.string(), std::string("PW5150_LIBRARY_PATH=") + PW5150_ENGINE_FOLDER,
                                    "PW5150_BUS_ADDRESS="};
    if (path == Path::Hal) {
      bus.emplace(root);
      if (bus->address().empty()) {
        state.SkipWithError("no private bus");
        break;
      }
      env.back() = "PW5150_BUS_ADDRESS=" + bus->address();
    }
    const Run run = RunProgram({ScanProgram(), "--sheets", "1", "--resolution", std::to_string(dpi), "--mode",
                                path == Path::EngineJpeg ? "jpeg" : "color", "--output", (root / "pages").string()},
                               env);
    if (run.status != 0) {
      state.SkipWithError(("the scan ended with " + std::to_string(run.status)).c_str());
      break;
    }
    peak_kb = std::max(peak_kb, run.peak_kb);
  }
  state.SetLabel(std::string(PathName(path)) + " " + std::to_string(dpi) + " dpi");
  state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
  state.counters["page_MB"] = page_bytes / (1024.0 * 1024.0);
  state.counters["peak_per_page"] = static_cast<double>(peak_kb) * 1024.0 / page_bytes;
}
BENCHMARK(ScanPeakMemory)
    ->ArgsProduct({{static_cast<int>(Path::Lld), static_cast<int>(Path::Hal), static_cast<int>(Path::EngineJpeg)},
                   {200, 300, 600}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
