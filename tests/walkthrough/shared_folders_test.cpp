// Folders the stack shares between accounts serve a second account too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "shell_run.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;

TEST(SharedFolders, ASecondAccountStartsItsOwnSimulatedScanner) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another account takes root";
  const std::string script =
      "simd=" + Quoted(PW5150_BUILD_TREE) + "/outside/simscanner/pw5150-simd\n"
      "chmod 755 \"$PW5150_ROOT\"\n"
      "$simd --serial FIRST >/dev/null & first=$!\n"
      "for i in $(seq 100); do [ -S \"$PW5150_ROOT/objects/simscanner/FIRST.sock\" ] && break; sleep 0.1; done\n"
      "setpriv --reuid=65534 --regid=65534 --clear-groups $simd --serial SECOND & second=$!\n"
      "for i in $(seq 100); do [ -S \"$PW5150_ROOT/objects/simscanner/SECOND.sock\" ] && break; sleep 0.1; done\n"
      "kill $first $second 2>/dev/null; wait\n";
  const ShellRun run = RunShell(script, std::getenv("PW5150_ROOT"), 60);
  EXPECT_THAT(run.output, HasSubstr("ready " + std::string(std::getenv("PW5150_ROOT")) +
                                    "/objects/simscanner/SECOND.sock"))
      << run.output;
}

}  // namespace
}  // namespace pw::walkthrough
