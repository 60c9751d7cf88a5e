// The programs a test left running in its root, and their end.
#include "testing/leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <system_error>
#include <thread>

namespace pw::testing {
namespace {

namespace fs = std::filesystem;

// A process found in the root: its pid and the first field of its command line, which is what
// EndLeftovers reports for it.
struct Running {
  pid_t pid;
  std::string program;
};

// Walks /proc for processes other than this one whose environment names `root` as PW5150_ROOT; an
// unreadable or vanished entry reads as an empty environment and is passed over, and a /proc that
// cannot be listed gives an empty list.
std::vector<Running> RunningIn(const fs::path& root) {
  std::vector<Running> found;
  const std::string named = "PW5150_ROOT=" + root.string();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names in /proc are processes; entries such as "self" are skipped before
    // std::stol sees them.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == ::getpid()) continue;
    std::ifstream environment(entry.path() / "environ", std::ios::binary);
    bool ours = false;
    for (std::string variable; !ours && std::getline(environment, variable, '\0');) {
      // With root /t/r, "PW5150_ROOT=/t/r/case" matches through the '/', while "PW5150_ROOT=/t/r2"
      // does not, since the character after the prefix is '2'.
      ours = variable.starts_with(named) && (variable.size() == named.size() || variable[named.size()] == '/');
    }
    if (!ours) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string program;
    std::getline(cmdline, program, '\0');
    // A process that has exited but is not yet reaped left nothing running.
    if (!program.empty()) found.push_back({pid, program});
  }
  return found;
}

}  // namespace

std::vector<std::string> EndLeftovers(const fs::path& root, std::chrono::milliseconds grace) {
  constexpr auto kLook = std::chrono::milliseconds(100);
  std::vector<Running> running = RunningIn(root);
  // Looks again every 100 ms until none are left or the grace is spent: a grace of 250 ms sleeps
  // at most three times (waited 0, 100, 200), and a grace of 0 does not wait at all.
  for (auto waited = std::chrono::milliseconds(0); waited < grace && !running.empty(); waited += kLook) {
    std::this_thread::sleep_for(kLook);
    running = RunningIn(root);
  }
  std::vector<std::string> ended;
  // Whatever is still running after the grace is killed and reported; the result of kill is not
  // checked.
  for (const Running& process : running) {
    ::kill(process.pid, SIGKILL);
    ended.push_back(process.program);
  }
  return ended;
}

}  // namespace pw::testing
