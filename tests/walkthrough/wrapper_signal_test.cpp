// Ctrl-C or SIGTERM on ./pw5150.sh scan ends the scan and the private bus the wrapper started for it, and keeps only whole pages; on ./pw5150.sh test it ends the run and its running step at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "shell_run.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first match of `pattern` in `text` (empty when none).
std::smatch Match(const std::string& text, const char* pattern) {
  std::smatch match;
  std::regex_search(text, match, std::regex(pattern));
  return match;
}

struct Case {
  const char* how;     // shell text that signals the wrapper, whose pid is $wrapper
  int wrapper_exit;
};

TEST(WrapperSignals, AnInterruptedScanLeavesNoBusRunningAndNoPartOfAPage) {
  const Case cases[] = {
      {"kill -INT -- -$wrapper", 130},  // Ctrl-C: the terminal signals the whole group
      {"kill -TERM $wrapper", 143},
  };
  const std::string root = std::getenv("PW5150_ROOT");
  for (const Case& c : cases) {
    const std::string script =
        "export PW5150_ROOT=" + Quoted(root) + "/run-$RANDOM PW5150_SCAN_PRESET=" +
        Quoted(std::filesystem::path(PW5150_BUILD_TREE).filename().string()) +
        "\nunset PW5150_BUS_ADDRESS\n"
        // Job control, as in a terminal: the wrapper gets its own process group
        // and does not start with SIGINT ignored.
        "set -m\n"
        "./pw5150.sh scan --sheets 50 --output \"$PW5150_ROOT/pages\" >\"$PW5150_ROOT.log\" 2>&1 &\n"
        "wrapper=$!\n"
        // The scan is under way once its first page is written.
        "for i in $(seq 600); do ls \"$PW5150_ROOT\"/pages/page-001* >/dev/null 2>&1 && break; sleep 0.1; done\n"
        "bus=$(pgrep -f \"config-file=$PW5150_ROOT/dbus/bus.conf\")\n"
        "[ -n \"$bus\" ] || { echo no bus; cat \"$PW5150_ROOT.log\"; exit 1; }\n" +
        c.how +
        "\nwait $wrapper; echo \"wrapper ended with $?\"\n"
        "for i in $(seq 50); do kill -0 $bus 2>/dev/null || break; sleep 0.1; done\n"
        "if kill -0 $bus 2>/dev/null; then echo 'the bus still runs'; kill $bus; else echo 'the bus is gone'; fi\n"
        // What stays: whole pages alone, as many as the scan says it kept.
        "for f in $(ls -A \"$PW5150_ROOT/pages\"); do case $f in page-*.png) ;; *) echo \"left behind: $f\" ;; esac; done\n"
        "echo \"$(ls \"$PW5150_ROOT/pages\" | wc -l) pages on disk\"\n"
        "cat \"$PW5150_ROOT.log\"\n";
    const ShellRun run = RunShell(script, PW5150_SOURCE_TREE, 180);
    EXPECT_THAT(run.output, HasSubstr("wrapper ended with " + std::to_string(c.wrapper_exit))) << c.how << run.output;
    EXPECT_THAT(run.output, HasSubstr("the bus is gone")) << c.how << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("left behind"))) << c.how << run.output;
    // The client's count of whole pages is the count on disk.
    const std::smatch kept = Match(run.output, "interrupted: the scan was ended; ([0-9]+) whole page\\(s\\) kept in ");
    const std::smatch on_disk = Match(run.output, "\n ?([0-9]+) pages on disk");
    ASSERT_EQ(kept.size(), 2u) << c.how << run.output;
    ASSERT_EQ(on_disk.size(), 2u) << c.how << run.output;
    EXPECT_EQ(kept[1].str(), on_disk[1].str()) << c.how << run.output;
  }
}

// A clone whose project is a stand-in with one long test, which says when it
// starts and when it ends by itself; the wrapper and its presets are the real ones.
std::filesystem::path TestRunClone(const std::filesystem::path& clone) {
  std::filesystem::create_directories(clone);
  for (const char* file : {"pw5150.sh", "CMakePresets.json"}) {
    std::filesystem::create_symlink(std::filesystem::path(PW5150_SOURCE_TREE) / file, clone / file);
  }
  std::ofstream(clone / "CMakeLists.txt")
      << "cmake_minimum_required(VERSION 3.25)\nproject(stand_in NONE)\nenable_testing()\n"
         "add_test(NAME long_test COMMAND sh -c \"echo $$ >\\\"$0.started\\\"; sleep 120; : >\\\"$0.ended\\\"\" "
         "${CMAKE_SOURCE_DIR}/long_test)\n";
  return clone;
}

// A SIGTERM to ./pw5150.sh test alone, as a time limit or a service manager
// sends it, ends the run as Ctrl-C does: at once, the running test with it,
// and nothing of the run left. It once waited for the running step to end.
TEST(WrapperSignals, AnInterruptedTestRunEndsItsRunningStepAtOnce) {
  const Case cases[] = {
      {"kill -INT -- -$wrapper", 130},
      {"kill -TERM $wrapper", 143},
  };
  const std::filesystem::path clone = TestRunClone(std::filesystem::path(std::getenv("PW5150_ROOT")) / "test-run-clone");
  for (const Case& c : cases) {
    const std::string script =
        "rm -f long_test.started long_test.ended; mkdir -p temporary\n"
        "set -m\n"
        "TMPDIR=\"$PWD/temporary\" ./pw5150.sh test >run.log 2>&1 &\n"
        "wrapper=$!\n"
        "for i in $(seq 1200); do [ -s long_test.started ] && break; sleep 0.1; done\n"
        "[ -s long_test.started ] || { echo 'the test did not start'; cat run.log; kill -TERM $wrapper; exit 1; }\n" +
        std::string(c.how) +
        "\nwait $wrapper; echo \"wrapper ended with $?\"\n"
        "[ -e long_test.ended ] && echo 'the test ran to its end'\n"
        "for i in $(seq 50); do kill -0 $(cat long_test.started) 2>/dev/null || break; sleep 0.1; done\n"
        "kill -0 $(cat long_test.started) 2>/dev/null && echo 'the test still runs'\n"
        "[ -z \"$(ls -A temporary)\" ] || echo \"left in the temporary folder: $(ls -A temporary)\"\n"
        "cat run.log\n";
    const ShellRun run = RunShell(script, clone, 240);
    EXPECT_THAT(run.output, HasSubstr("wrapper ended with " + std::to_string(c.wrapper_exit))) << c.how << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("the test ran to its end"))) << c.how << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("the test still runs"))) << c.how << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("left in the temporary folder"))) << c.how << run.output;
  }
}

}  // namespace
}  // namespace pw::walkthrough
