// Where the tests' roots go and what another account is told it cannot reach.
#include "testing/reach.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/child_process.h"

namespace pw::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr uid_t kOtherAccount = 65534;

fs::path CaseRoot() { return std::getenv("PW5150_ROOT"); }

// A folder below the case's root with `mode`, the root opened to others as a case that lets them in opens it.
fs::path Folder(const fs::path& relative, mode_t mode) {
  fs::permissions(CaseRoot(), fs::perms::owner_all | fs::perms::others_exec);
  const fs::path folder = CaseRoot() / relative;
  fs::create_directories(folder);
  EXPECT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
  return folder;
}

bool BecomeOtherAccount() {
  return ::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) == 0 &&
         ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) == 0;
}

// What `body` says on stderr, run as the other account, and its exit code.
std::pair<std::string, int> AsOtherAccount(const std::function<int()>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  ChildProcess child = ChildProcess::Fork([&] {
    ::close(fds[0]);
    ::dup2(fds[1], STDERR_FILENO);
    return BecomeOtherAccount() ? body() : 100;
  });
  ::close(fds[1]);
  const std::string said = ReadUntilClosed(fds[0], std::chrono::seconds(60)).first;
  ::close(fds[0]);
  return {said, child.Wait(std::chrono::seconds(30)).value_or(-1)};
}

// The process's root lies where other accounts pass, whatever $TMPDIR is (the
// test command runs every test with one that only its account enters).
TEST(TestRoots, AnotherAccountReachesTheProcesssRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const fs::path process_root = CaseRoot().parent_path();
  const char* temporary = std::getenv("TMPDIR");
  EXPECT_EQ(FolderClosedToOthers(process_root), std::nullopt) << "TMPDIR=" << (temporary ? temporary : "(unset)");
  const auto [said, code] = AsOtherAccount([&] { return WhyThisAccountCannotReach(process_root).empty() ? 0 : 1; });
  EXPECT_EQ(code, 0) << said;
}

TEST(TestRoots, GoInTheTemporaryFolderOnlyWhenOthersPassEveryFolderOnTheWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "the folders are closed to accounts other than root's";
  const fs::path open = Folder("open", 0755);
  const fs::path closed = Folder("closed", 0700);
  const fs::path open_below_closed = Folder("closed/open", 0755);
  const struct {
    const char* what;
    fs::path temporary;
    fs::path expected;
  } cases[] = {
      {"a temporary folder others pass", open, open},
      {"a private temporary folder", closed, "/tmp"},
      {"an open temporary folder in a private one", open_below_closed, "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::setenv("TMPDIR", c.temporary.c_str(), 1), 0);
    EXPECT_EQ(FolderForTemporaryRoots(), c.expected);
  }
  ASSERT_EQ(::setenv("TMPDIR", (CaseRoot() / "missing").c_str(), 1), 0);
  try {
    FolderForTemporaryRoots();
    ADD_FAILURE() << "a missing temporary folder was taken";
  } catch (const std::exception& failure) {
    EXPECT_THAT(failure.what(), HasSubstr((CaseRoot() / "missing").string()));
  }
}

TEST(TestRoots, AnotherAccountIsToldWhichFolderKeepsItOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const fs::path closed = Folder("closed", 0700);
  Folder("closed/inner", 0755);
  Folder("open", 0755);
  const auto [said, code] = AsOtherAccount([&] {
    const std::string through_closed = WhyThisAccountCannotReach(closed / "inner" / "file");
    const std::string missing = WhyThisAccountCannotReach(CaseRoot() / "open" / "gone" / "file");
    const std::string open = WhyThisAccountCannotReach(CaseRoot() / "open");
    std::fprintf(stderr, "%s\n%s\n%s\n", through_closed.c_str(), missing.c_str(), open.empty() ? "reached" : open.c_str());
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_THAT(said, HasSubstr("uid 65534 cannot reach " + (closed / "inner" / "file").string() + ": it may not pass " +
                              closed.string() + " (owner uid 0, mode 0700)"));
  EXPECT_THAT(said, HasSubstr((CaseRoot() / "open" / "gone").string() + " is missing"));
  EXPECT_THAT(said, HasSubstr("\nreached\n"));
}

// A child that became another account and failed says what ended it: what it
// threw, and the folder that kept it out where it was refused access and that
// folder is in its way. Any other failure is its own: from a clone only its
// owner enters, every failure was once blamed on the closed folder.
TEST(TestRoots, AFailedChildOfAnotherAccountNamesTheRealCause) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ASSERT_EQ(::chmod(CaseRoot().c_str(), 0700), 0);
  const std::string keeps_out = "it may not pass " + CaseRoot().string() + " (owner uid 0, mode 0700)";
  const fs::path file = CaseRoot() / "file";
  const struct {
    const char* what;
    std::function<int()> body;
    int code;
    std::vector<std::string> said;  // each in what it says; none: it says nothing
    bool blames_a_folder;
  } cases[] = {
      {"refused a path below a closed folder",
       [&] { return static_cast<int>(fs::file_size(file)); },
       99,
       {"ended with 99: it threw: ", "the path it was refused is out of its reach: uid 65534 cannot reach " +
                                         file.string() + ": " + keeps_out},
       true},
      {"refused by a library that names no path (the bus's words)",
       [] () -> int { throw std::runtime_error(std::string("Failed to open bus (") + std::strerror(EACCES) + ")"); },
       99,
       {"it threw: Failed to open bus", "the test's root is out of its reach: uid 65534 cannot reach " +
                                            CaseRoot().string() + ": " + keeps_out},
       true},
      {"a failure of its own",
       [] () -> int { throw std::runtime_error("the service answered 0x8001010A"); },
       99,
       {"ended with 99: it threw: the service answered 0x8001010A"},
       false},
      {"a code of its own", [] { return 11; }, 11, {}, false},
      {"its work done", [] { return 0; }, 0, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [said, code] = AsOtherAccount(c.body);
    EXPECT_EQ(code, c.code);
    if (c.said.empty()) {
      EXPECT_EQ(said, "") << "the test names its code";
    }
    for (const std::string& part : c.said) EXPECT_THAT(said, HasSubstr(part));
    EXPECT_EQ(said.find("out of its reach") != std::string::npos, c.blames_a_folder) << said;
  }
}

}  // namespace
}  // namespace pw::testing
