// Folders the stack shares between accounts serve a second account too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shell_run.h"
#include "testing/program_copy.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;

// Shell lines that start the simulator copy as account 65534 with `serial` in
// the background ($! is its process) and wait for its device socket.
std::string StartedAsAnotherAccount(const pw::testing::ProgramCopy& copy, const std::string& serial) {
  return "LD_LIBRARY_PATH=" + Quoted(copy.folder.string()) + " setpriv --reuid=65534 --regid=65534 --clear-groups " +
         Quoted(copy.program.string()) + " --serial " + serial + " &\n"
         "for i in $(seq 100); do [ -S \"$PW5150_ROOT/objects/simscanner/" + serial + ".sock\" ] && break; sleep 0.1; done\n";
}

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
      "for i in $(seq 100); do [ -S \"$PW5150_ROOT/objects/simscanner/FIRST.sock\" ] && break; sleep 0.1; done\n" +
      StartedAsAnotherAccount(other, "SECOND") + "kill $first $! 2>/dev/null; wait\n";
  const ShellRun run = RunShell(script, root, 60);
  EXPECT_THAT(run.output, HasSubstr("ready " + (root / "objects/simscanner/SECOND.sock").string())) << run.output;
}

// An account's own simulator in a state folder of its own, where root made nothing.
TEST(SharedFolders, AnAccountRunsItsOwnSimulatorInFoldersOfItsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another account takes root";
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  std::filesystem::permissions(root, std::filesystem::perms(0755));
  pw::testing::ProgramCopy other;
  ASSERT_NO_THROW(other = pw::testing::CopyForAnotherAccount("outside/simscanner/pw5150-simd", root / "own-account"));
  const std::filesystem::path own = root / "own-state";
  std::filesystem::create_directory(own);
  ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
  const std::string script =
      "export PW5150_ROOT=" + Quoted(own.string()) + "\n" + StartedAsAnotherAccount(other, "OWN") +
      "kill $! 2>/dev/null; wait\n";
  const ShellRun run = RunShell(script, root, 60);
  EXPECT_THAT(run.output, HasSubstr("ready " + (own / "objects/simscanner/OWN.sock").string())) << run.output;
  struct stat nvram {};
  ASSERT_EQ(::lstat((own / "data/simscanner/OWN/nvram.bin").c_str(), &nvram), 0) << run.output;
  EXPECT_EQ(nvram.st_uid, 65534u);
}

}  // namespace
}  // namespace pw::walkthrough
