// Where the tests' roots go and what another account is told it cannot reach.
#include "testing/reach.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "testing/child_process.h"

namespace pw::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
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
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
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

// A child that became another account and failed says what kept it out, for
// every test that forks one, rather than a bare exit code.
TEST(TestRoots, AFailedChildOfAnotherAccountNamesTheRootItCannotReach) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ASSERT_EQ(::chmod(CaseRoot().c_str(), 0700), 0);
  const auto [said, code] = AsOtherAccount([] { return 11; });
  EXPECT_EQ(code, 11);
  EXPECT_THAT(said, AllOf(HasSubstr("ended with 11 as another account"),
                          HasSubstr("the test's root is out of its reach: uid 65534 cannot reach " + CaseRoot().string() +
                                    ": it may not pass " + CaseRoot().string() + " (owner uid 0, mode 0700)")));

  const auto [quiet, fine] = AsOtherAccount([] { return 0; });
  EXPECT_EQ(fine, 0);
  EXPECT_EQ(quiet, "") << "a child that did its work says nothing";
}

}  // namespace
}  // namespace pw::testing
