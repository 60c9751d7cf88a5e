// Forked and spawned child processes for tests.
#include "testing/child_process.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "testing/reach.h"

namespace pw::testing {

namespace {

// A child that became another account and failed often failed because that
// account cannot reach the test's root or the build tree (a private temporary
// folder, a clone only its owner enters), which its exit code alone never says.
void SayWhatThisAccountCannotReach(uid_t parent_account, int code) {
  if (code == 0 || ::geteuid() == parent_account) return;
  std::vector<std::pair<const char*, std::string>> places{{"the build tree", BuildOutput("")}};
  if (const char* root = std::getenv("PW5150_ROOT"); root != nullptr && root[0] != '\0') {
    places.insert(places.begin(), {"the test's root", root});
  }
  for (const auto& [what, place] : places) {
    const std::string why = WhyThisAccountCannotReach(place);
    if (!why.empty()) {
      std::fprintf(stderr, "child process %d ended with %d as another account; %s is out of its reach: %s\n",
                   static_cast<int>(::getpid()), code, what, why.c_str());
    }
  }
}

}  // namespace

ChildProcess ChildProcess::Fork(const std::function<int()>& body) {
  const uid_t account = ::geteuid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      code = 99;
    }
    SayWhatThisAccountCannotReach(account, code);
    _exit(code);
  }
  return ChildProcess(pid);
}

ChildProcess ChildProcess::Spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  std::istringstream words(PW5150_TEST_EMULATOR);
  for (std::string word; words >> word;) argv.push_back(word);
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());

  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  // Made before the fork: the child only writes it.
  const std::string cannot_start = "cannot start " + program + ": ";
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execvp(raw[0], raw.data());
    const char* why = std::strerror(errno);
    (void)!::write(STDERR_FILENO, cannot_start.data(), cannot_start.size());
    (void)!::write(STDERR_FILENO, why, std::strlen(why));
    (void)!::write(STDERR_FILENO, "\n", 1);
    _exit(127);
  }
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() { Kill(); }

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0) {
      pid_ = -1;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool ChildProcess::Signal(int signal) {
  // Until it is collected, an ended child stays a zombie that keeps its pid.
  return pid_ > 0 && ::kill(pid_, signal) == 0;
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  Signal(SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

ChildReport ForkForText(const std::function<int(std::string& text)>& body, std::chrono::milliseconds timeout) {
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
  ChildProcess child = ChildProcess::Fork([&]() -> int {
    ::close(ends[0]);
    std::string text;
    const int code = body(text);
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
      if (n <= 0) return 125;
      done += static_cast<std::size_t>(n);
    }
    return code;
  });
  ::close(ends[1]);
  ChildReport report;
  char buffer[512];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) {
      report.text.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      break;
    }
  }
  ::close(ends[0]);
  report.status = child.Wait(timeout);
  return report;
}

StartGate::StartGate() {
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
  read_ = ends[0];
  write_ = ends[1];
}

StartGate::~StartGate() {
  ::close(read_);
  ::close(write_);
}

bool StartGate::Wait() {
  // The child's own write end would keep the gate from ever reading as closed.
  ::close(write_);
  write_ = -1;
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(read_, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

void StartGate::Open(int children) {
  const std::string bytes(static_cast<std::size_t>(children), 'g');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(write_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("opening the start gate failed");
    done += static_cast<std::size_t>(n);
  }
}

namespace {

// Whether every thread of this process but the calling one is in interruptible sleep.
bool OtherThreadsSleep() {
  const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
  const std::unique_ptr<DIR, int (*)(DIR*)> tasks(::opendir("/proc/self/task"), &::closedir);
  if (!tasks) return false;
  while (const dirent* entry = ::readdir(tasks.get())) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == self) continue;
    // Read without a stream: a stream raises the read error of a thread that just ended.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stat(
        std::fopen((std::string("/proc/self/task/") + entry->d_name + "/stat").c_str(), "re"), &std::fclose);
    char text[512];
    if (!stat || std::fgets(text, sizeof text, stat.get()) == nullptr) continue;  // the thread has ended
    const std::string line(text);
    // The state follows the name, which may itself hold ") ".
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= line.size() || line[name_end + 2] != 'S') return false;
  }
  return true;
}

}  // namespace

bool WaitForOtherThreadsToSleep(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Two looks a little apart, so that a thread between two waits is not taken for a sleeper.
  int settled = 0;
  while (settled < 2) {
    settled = OtherThreadsSleep() ? settled + 1 : 0;
    if (settled < 2 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string BuildOutput(const std::string& relative) { return std::string(PW5150_BUILD_DIR) + "/" + relative; }

}  // namespace pw::testing
