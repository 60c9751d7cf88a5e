// Forked and spawned child processes for tests.
#include "testing/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "testing/reach.h"

namespace pw::testing {

namespace {

// What a forked child's body ended with when it threw: the exception's own
// words, and whether it was refused access (to `path`, when it names one).
struct Thrown {
  std::string what;
  bool refused = false;
  std::optional<std::filesystem::path> path;
};

bool IsRefusal(const std::error_code& code) {
  return code == std::errc::permission_denied || code == std::errc::operation_not_permitted;
}

// Runs `body`; an exception it throws ends it with 99, and says what it was in `thrown`.
int RunBody(const std::function<int()>& body, std::optional<Thrown>& thrown) {
  try {
    return body();
  } catch (const std::filesystem::filesystem_error& error) {
    thrown = Thrown{error.what(), IsRefusal(error.code()), error.path1()};
  } catch (const std::system_error& error) {
    thrown = Thrown{error.what(), IsRefusal(error.code()), std::nullopt};
  } catch (const std::exception& error) {
    // Errors of other libraries (the bus's) carry the system's words for the refusal in their text.
    const std::string what = error.what();
    const bool refused = what.find(std::strerror(EACCES)) != std::string::npos ||
                         what.find(std::strerror(EPERM)) != std::string::npos;
    thrown = Thrown{what, refused, std::nullopt};
  } catch (...) {
    thrown = Thrown{"an exception that is no std::exception", false, std::nullopt};
  }
  return 99;
}

// Says what ended a failed child: what it threw, and, where it was refused
// access as another account, the folder that kept it out (a private temporary
// folder, a clone only its owner enters), which no exit code says. A child
// that returned its code said all it had to say; the test reports that code.
void SayWhyTheChildFailed(uid_t parent_account, int code, const std::optional<Thrown>& thrown) {
  if (code == 0 || !thrown) return;
  const uid_t account = ::geteuid();
  std::fprintf(stderr, "child process %d (uid %u) ended with %d: it threw: %s\n", static_cast<int>(::getpid()),
               static_cast<unsigned>(account), code, thrown->what.c_str());
  if (!thrown->refused || account == parent_account) return;
  std::vector<std::pair<std::string, std::filesystem::path>> places;
  if (thrown->path && !thrown->path->empty()) {
    places.emplace_back("the path it was refused", *thrown->path);
  } else {
    if (const char* root = std::getenv("PW5150_ROOT"); root != nullptr && root[0] != '\0') {
      places.emplace_back("the test's root", root);
    }
    places.emplace_back("the build tree", BuildOutput(""));
  }
  for (const auto& [what, place] : places) {
    const std::string why = WhyThisAccountCannotReach(place);
    if (!why.empty()) {
      std::fprintf(stderr, "child process %d was refused access as another account; %s is out of its reach: %s\n",
                   static_cast<int>(::getpid()), what.c_str(), why.c_str());
    }
  }
}

int PidFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Closes every descriptor of this process but `keep`.
void CloseAllBut(std::array<int, 3> keep) {
  std::sort(keep.begin(), keep.end());
  unsigned from = 0;
  for (const int fd : keep) {
    if (static_cast<unsigned>(fd) > from) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
    from = static_cast<unsigned>(fd) + 1;
  }
  ::close_range(from, ~0U, 0);
}

// Starts the warden of `child`: a process of this one that kills the child
// (SIGKILL) when this process ends first, however it ends (std::terminate, a
// signal that leaves nothing here to run), and ends itself with the child.
// The child cannot see to that itself: a child that takes another account
// loses its parent-death signal with its old credentials (the kernel clears
// it on any change of them). Returns once the warden holds nothing of this
// process's (no pipe's end stays open in it, no lock), so that nothing waits
// on it; -1 when it could not start, and why in `failed`.
pid_t StartWarden(pid_t child, std::string& failed) {
  const int parent_fd = PidFd(::getpid());
  if (parent_fd < 0) failed = std::string("pidfd_open: ") + std::strerror(errno);
  const int child_fd = PidFd(child);
  if (child_fd < 0) failed = std::string("pidfd_open: ") + std::strerror(errno);
  int ready[2] = {-1, -1};
  if (failed.empty() && ::pipe2(ready, O_CLOEXEC) != 0) failed = std::string("pipe2: ") + std::strerror(errno);
  pid_t warden = -1;
  if (failed.empty() && (warden = ::fork()) < 0) failed = std::string("fork: ") + std::strerror(errno);
  if (warden == 0) {
    // Only system calls from here: another thread may have held the allocator's lock at the fork.
    // A signal to this process's whole group (Ctrl-C) leaves the warden there to end a child that outlives it.
    sigset_t every;
    ::sigfillset(&every);
    ::sigprocmask(SIG_BLOCK, &every, nullptr);
    CloseAllBut({parent_fd, child_fd, ready[1]});
    const char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    ::close(ready[1]);
    pollfd ends[2] = {{parent_fd, POLLIN, 0}, {child_fd, POLLIN, 0}};
    while (::poll(ends, 2, -1) < 0 && errno == EINTR) {
    }
    // Through the child's descriptor: a child already collected is no one's pid.
    if (ends[0].revents != 0) ::syscall(SYS_pidfd_send_signal, child_fd, SIGKILL, nullptr, 0);
    _exit(0);
  }
  for (const int fd : {parent_fd, child_fd, ready[1]}) {
    if (fd >= 0) ::close(fd);
  }
  char byte = 0;
  ssize_t got = 0;
  if (warden > 0) {
    while ((got = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
    }
  }
  if (ready[0] >= 0) ::close(ready[0]);
  if (warden > 0 && got != 1) {
    ::waitpid(warden, nullptr, 0);
    warden = -1;
    failed = "it ended before it was ready";
  }
  return warden;
}

}  // namespace

void ChildProcess::Guard() {
  std::string failed;
  warden_ = StartWarden(pid_, failed);
  if (warden_ < 0) {
    const std::string which = std::to_string(pid_);
    Kill();
    throw std::runtime_error("the warden of child process " + which + " did not start: " + failed);
  }
}

ChildProcess ChildProcess::Fork(const std::function<int()>& body) {
  const uid_t account = ::geteuid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    std::optional<Thrown> thrown;
    const int code = RunBody(body, thrown);
    SayWhyTheChildFailed(account, code, thrown);
    _exit(code);
  }
  ChildProcess child(pid);
  child.Guard();
  return child;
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
  ChildProcess child(pid);
  child.Guard();
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), warden_(std::exchange(other.warden_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
    warden_ = std::exchange(other.warden_, -1);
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
      CollectWarden();
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0) {
      pid_ = -1;
      CollectWarden();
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
  if (pid_ > 0) {
    Signal(SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  CollectWarden();
}

void ChildProcess::CollectWarden() {
  // The warden ends as soon as it sees the child end.
  if (warden_ <= 0) return;
  while (::waitpid(warden_, nullptr, 0) < 0 && errno == EINTR) {
  }
  warden_ = -1;
}

namespace {

std::chrono::milliseconds Left(std::chrono::steady_clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    deadline - std::chrono::steady_clock::now()));
}

// Waits up to `wait` for `fd` to be readable; false when it was not.
bool Readable(int fd, std::chrono::milliseconds wait) {
  pollfd waiting{fd, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
    if (ready >= 0) return ready == 1;
    // A signal that broke the wait leaves part of it unwaited; a short wait again is no harm.
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::pair<std::string, bool> ReadUntilClosed(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text;
  char buffer[512];
  while (Readable(fd, Left(deadline))) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return {text, true};
    } else if (errno != EINTR) {
      break;
    }
  }
  return {text, false};
}

ChildReport ForkForText(const std::function<int(std::string& text)>& body, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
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
  // Within the same deadline as the child's end: a child that hangs holds its end open.
  report.text = ReadUntilClosed(ends[0], timeout).first;
  ::close(ends[0]);
  report.status = child.Wait(Left(deadline));
  return report;
}

std::string AwaitByte(int fd, const std::vector<ChildProcess*>& writers, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Looks at the writers between short waits: other processes (children not
  // yet started, forked while the pipe was open) may hold its write end, so
  // that the pipe never reads as closed when a writer ends.
  constexpr std::chrono::milliseconds kLook(50);
  const auto got_byte = [fd] {
    char byte = 0;
    for (;;) {
      const ssize_t n = ::read(fd, &byte, 1);
      if (n == 1) return true;
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
  };
  const auto writer = [&](std::size_t w) {
    return writers.size() == 1 ? std::string("the child")
                               : "child " + std::to_string(w + 1) + " of " + std::to_string(writers.size());
  };
  for (;;) {
    if (Readable(fd, std::min(kLook, Left(deadline)))) {
      if (got_byte()) return "";
      return "the pipe closed: every writer had let go of it";
    }
    for (std::size_t w = 0; w < writers.size(); ++w) {
      if (writers[w]->pid() <= 0) return writer(w) + " had ended before the wait";
      if (const std::optional<int> status = writers[w]->Wait(std::chrono::milliseconds(0))) {
        // What it wrote before it ended still counts.
        if (Readable(fd, std::chrono::milliseconds(0)) && got_byte()) return "";
        return writer(w) + " ended with " + std::to_string(*status) + " before it wrote";
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return "nothing came within " + std::to_string(timeout.count() / 1000) + " s, and " +
             (writers.size() == 1 ? "the child still runs" : "every child still runs");
    }
  }
}

std::string AwaitByte(int fd, ChildProcess& writer, std::chrono::milliseconds timeout) {
  return AwaitByte(fd, std::vector<ChildProcess*>{&writer}, timeout);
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
