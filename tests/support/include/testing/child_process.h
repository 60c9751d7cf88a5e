// Other processes for tests of cross-process behaviour.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace pw::testing {

// A child process that the owner waits for; killed (SIGKILL) and reaped when the
// owner goes out of scope while it still runs, and killed when the owner's
// process ends first, however it ends (std::terminate, SIGKILL) and whatever
// account the child has taken: a small process of the owner's, the child's
// warden, sees to that. A child that starts its own children through this
// class hands the same on to them.
class ChildProcess {
 public:
  // Forks without exec (works the same under qemu-user); the child runs `body`
  // and exits with its result through _exit, so no test machinery runs twice.
  // An exception from `body` ends the child with 99 and is said on its stderr,
  // with the folder that kept it out where it was refused access as another account.
  // The sanitizers' allocator takes no lock across fork: a child forked while
  // another thread here allocates can wait for ever on that thread's lock. Fork
  // every child before this process's threads start serving them (StartGate).
  static ChildProcess Fork(const std::function<int()>& body);

  // Starts a program built by this project. Under the 32-bit build the program
  // runs through the build's emulator (qemu-user), since the kernel cannot
  // exec it directly.
  static ChildProcess Spawn(const std::string& program, const std::vector<std::string>& args);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The exit status when the child ended within `timeout` (128 + signal number
  // when a signal ended it); nullopt when it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Kill();
  // Sends `signal` to the child; false when it is not there to signal. Once
  // Wait or Kill has collected it, its pid is no longer the child's (and reads
  // -1, which kill() takes for every process this account may signal): signal
  // the child through this, never through kill(pid()).
  bool Signal(int signal);
  pid_t pid() const { return pid_; }

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  // Starts the child's warden; kills the child and throws when it cannot.
  void Guard();
  void CollectWarden();
  pid_t pid_ = -1;
  pid_t warden_ = -1;
};

// A forked child's exit status (as ChildProcess::Wait gives it) and the text
// it handed back.
struct ChildReport {
  std::optional<int> status;
  std::string text;
};

// Forks a child that runs `body` as ChildProcess::Fork does and hands back what
// `body` put in `text` (what a process of another account says, which no
// exit code carries); waits for it up to `timeout` in all (the child is
// killed then, and its status reads nullopt).
ChildReport ForkForText(const std::function<int(std::string& text)>& body, std::chrono::milliseconds timeout);

// Waits up to `timeout` for one byte on `fd`, which `writer` writes when it
// reaches a point: "" once it came, else what ended the wait (the child ended,
// with its status, before it wrote; the pipe closed; the deadline, the child
// still running). The child's end is seen even while other processes hold
// the pipe's write end. A child seen to end is collected.
std::string AwaitByte(int fd, ChildProcess& writer, std::chrono::milliseconds timeout);
// The same for a pipe that several children write to: any of them ending ends the wait.
std::string AwaitByte(int fd, const std::vector<ChildProcess*>& writers, std::chrono::milliseconds timeout);

// Reads `fd` until every writer has closed it, for up to `timeout`: what came,
// and whether it closed within that time.
std::pair<std::string, bool> ReadUntilClosed(int fd, std::chrono::milliseconds timeout);

// Holds forked children until the parent has made them all, so that no fork
// happens while this process's threads serve an earlier child.
class StartGate {
 public:
  StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  ~StartGate();

  // In a child: true once the parent opened the gate, false when it never will.
  bool Wait();
  // In the parent: lets `children` waiting children go.
  void Open(int children);

 private:
  int read_ = -1;
  int write_ = -1;
};

// Waits until every other thread of this process sleeps in a wait, none running
// or about to run, so that a fork cannot catch one inside the allocator (a
// thread just started, or still finishing what it served). False when they do
// not settle within `timeout`. It holds only for threads that wait for work a
// forked child brings: one woken by a timer may start again at any time.
bool WaitForOtherThreadsToSleep(std::chrono::milliseconds timeout);

// A program built in this build tree, e.g. BuildOutput("outside/simscanner/pw5150-simd").
std::string BuildOutput(const std::string& relative);

}  // namespace pw::testing
