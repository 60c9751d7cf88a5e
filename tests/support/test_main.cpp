// Test entry point: every test process runs in a fresh temporary $PW5150_ROOT,
// and every case of it in a root of its own below that one.
//
// The process's root lies where other accounts may pass (a case that runs code
// as another account opens only its own root to it), whatever $TMPDIR is.
//
// CTest runs each case in a process of its own; run whole (and shuffled), one
// process runs them all, and the registry, installed scanners, pages and
// logs one case leaves would meet the next. So each case gets a fresh root
// before its fixture is made; after its fixture is gone the root goes, and
// the variables the case pointed elsewhere (the bus, the library folder) are
// given back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "testing/leftovers.h"
#include "testing/reach.h"

namespace {

// What a case may point elsewhere and the next case must not inherit: the
// stack's own variables (the root, the bus, the library folder) and those the
// tests choose for the programs they start. Nothing else is given back: what
// the code under test sets once for its process (a loaded library's marker)
// stays, as it would in a process of its own.
bool ChosenByCase(std::string_view name) {
  static constexpr std::string_view kChosen[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR",  "LC_ALL",
                                                 "LOCPATH",       "TZ",              "DISPLAY", "WAYLAND_DISPLAY",
                                                 "SYSTEMD_UNIT_PATH"};
  if (name.starts_with("PW5150_")) return true;
  for (std::string_view chosen : kChosen) {
    if (name == chosen) return true;
  }
  return false;
}

std::map<std::string, std::string> ChosenVariables() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !ChosenByCase(text.substr(0, equals))) continue;
    variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

void RestoreChosenVariables(const std::map<std::string, std::string>& saved) {
  for (const auto& [name, value] : ChosenVariables()) {
    if (!saved.contains(name)) ::unsetenv(name.c_str());
  }
  for (const auto& [name, value] : saved) {
    const char* now = std::getenv(name.c_str());
    if (now == nullptr || value != now) ::setenv(name.c_str(), value.c_str(), 1);
  }
}

class CaseRoot : public ::testing::EmptyTestEventListener {
 public:
  CaseRoot(std::filesystem::path process_root, pid_t owner) : process_root_(std::move(process_root)), owner_(owner) {}

 private:
  void OnTestStart(const ::testing::TestInfo&) override {
    saved_ = ChosenVariables();
    case_root_ = process_root_ / ("case-" + std::to_string(++count_));
    // Its owner's alone, as the process's root is when CTest runs the case alone:
    // a case that lets another account in opens its own root.
    if (::mkdir(case_root_.c_str(), 0700) != 0) {
      // A case without its root would run in the process's and could meet what another left.
      std::perror(("cannot make the case's root " + case_root_.string()).c_str());
      std::abort();
    }
    ::setenv("PW5150_ROOT", case_root_.c_str(), 1);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // A forked child that went on through GoogleTest leaves the root to its parent.
    if (::getpid() != owner_) return;
    RestoreChosenVariables(saved_);
    std::error_code ignored;
    std::filesystem::remove_all(case_root_, ignored);
  }

  const std::filesystem::path process_root_;
  const pid_t owner_;
  int count_ = 0;
  std::filesystem::path case_root_;
  std::map<std::string, std::string> saved_;
};

// Removes the test's root once this process has ended, however it ends: a run
// that a signal ends (Ctrl-C, a SIGTERM to the test run, a time limit) leaves
// no root behind, as one that returns from main does. A process started
// before the first test, and no child of this one (tests count their
// children), waits for the end of a pipe that only this process and the
// children it forks hold open; it ignores the signals that reach the whole
// group. What the test started ends with it, but may still write into the
// root meanwhile: the root goes once none of them runs in it any more, and
// what still does after a few seconds is ended first. Without a pipe or a
// process the root goes only when main returns.
void RemoveRootWhenThisProcessEnds(const std::filesystem::path& root) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t between = ::fork();
  if (between == 0) {
    if (::fork() == 0) {
      for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_IGN);
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
      ::close(ends[1]);
      char byte = 0;
      while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
      }
      std::error_code ignored;
      if (std::filesystem::exists(root, ignored)) {
        pw::testing::EndLeftovers(root, std::chrono::seconds(5));
        std::filesystem::remove_all(root, ignored);
      }
    }
    ::_exit(0);
  }
  ::close(ends[0]);
  if (between > 0) ::waitpid(between, nullptr, 0);
  // The write end stays open for as long as this process lives.
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  std::filesystem::path parent;
  try {
    parent = pw::testing::FolderForTemporaryRoots();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  std::string pattern = (parent / "pw5150-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(("cannot make the test's root in " + parent.string()).c_str());
    return 1;
  }
  const std::filesystem::path root = pattern;
  // Run whole, another account reaches a case's root through it; it lists nothing to that account.
  if (::chmod(root.c_str(), 0711) != 0) {
    std::perror(("cannot open the test's root " + root.string() + " to other accounts").c_str());
    std::error_code ignored;
    std::filesystem::remove(root, ignored);
    return 1;
  }
  setenv("PW5150_ROOT", root.c_str(), 1);
  RemoveRootWhenThisProcessEnds(root);

  const pid_t owner = getpid();
  // GoogleTest owns its listeners.
  ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<CaseRoot>(root, owner).release());
  const int result = RUN_ALL_TESTS();
  // A forked child that returns through main must not remove its parent's root.
  if (getpid() == owner) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  return result;
}
