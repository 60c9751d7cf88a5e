// Folders the stack shares between accounts serve a second account too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shell_run.h"
#include "testing/program_copy.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;

TEST(SharedFolders, ASecondAccountStartsItsOwnSimulatedScanner) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another account takes root";
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  // The second account runs its own copy: the build tree may be closed to it.
  pw::testing::ProgramCopy other;
  ASSERT_NO_THROW(other = pw::testing::CopyForAnotherAccount("outside/simscanner/pw5150-simd", root / "other-account"));
  const std::string script =
      "simd=" + Quoted(PW5150_BUILD_TREE) + "/outside/simscanner/pw5150-simd\n"
      "$simd --serial FIRST >/dev/null & first=$!\n"
      "for i in $(seq 100); do [ -S \"$PW5150_ROOT/objects/simscanner/FIRST.sock\" ] && break; sleep 0.1; done\n"
      "LD_LIBRARY_PATH=" + Quoted(other.folder.string()) + " setpriv --reuid=65534 --regid=65534 --clear-groups " +
      Quoted(other.program.string()) + " --serial SECOND & second=$!\n"
      "for i in $(seq 100); do [ -S \"$PW5150_ROOT/objects/simscanner/SECOND.sock\" ] && break; sleep 0.1; done\n"
      "kill $first $second 2>/dev/null; wait\n";
  const ShellRun run = RunShell(script, root, 60);
  EXPECT_THAT(run.output, HasSubstr("ready " + (root / "objects/simscanner/SECOND.sock").string())) << run.output;
}

}  // namespace
}  // namespace pw::walkthrough
