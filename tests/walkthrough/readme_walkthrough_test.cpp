// The README's walk-throughs run as a user types them, from its own text, in a checkout of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "readme_walkthrough.h"
#include "testing/leftovers.h"
#include "shell_run.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

// Runs the sections in order, in one shell, as one reader would; `keep` picks
// the commands of a long section that one test runs.
void Walk(const std::vector<std::string>& sections, int timeout_seconds,
          const std::function<bool(const std::string&)>& keep = {}) {
  const fs::path root = std::getenv("PW5150_ROOT");
  // What the walk-throughs show is what a user sees; leaks are the other tests'
  // business, and the leak checker's stop-the-world tracer can itself fall over
  // in a many-threaded Qt program on a loaded machine.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
  const fs::path clone = root / "clone";
  const fs::path try_root = root / "try";
  MakeClone(clone, PW5150_SOURCE_TREE, PW5150_BUILD_TREE);
  std::vector<std::string> commands;
  for (const std::string& section : sections) {
    const std::vector<std::string> found = SectionCommands(clone / "README.md", section);
    ASSERT_FALSE(found.empty()) << "no commands in the section " << section;
    for (const std::string& command : found) {
      if (!keep || keep(command)) commands.push_back(command);
    }
  }
  const ShellRun run = RunShell(WalkthroughScript(commands, clone, try_root), root, timeout_seconds);
  EXPECT_THAT(run.output, HasSubstr("the walk-through ran to its end")) << run.output;
  // Whatever a section starts, it says how to end: a program told to stop (xvfb-run's
  // display server, a service copy whose bus went, a plain copy 5 s after its last
  // client) is given up to 15 s to go before it counts as left behind.
  EXPECT_THAT(testing::EndLeftovers(clone, std::chrono::seconds(15)), IsEmpty()) << run.output;
  EXPECT_THAT(testing::EndLeftovers(try_root, std::chrono::seconds(15)), IsEmpty()) << run.output;
}

bool ShowsAFailure(const std::string& command) {
  return command.find("--fault") != std::string::npos || command.find("--sheets 0") != std::string::npos;
}

TEST(ReadmeWalkthrough, TheTwoCommands) {
  Walk({"The two commands"}, 240, [](const std::string& command) { return !ShowsAFailure(command); });
}
TEST(ReadmeWalkthrough, TheTwoCommandsShowEachFailure) { Walk({"The two commands"}, 240, ShowsAFailure); }
TEST(ReadmeWalkthrough, TheSimulatedScanner) { Walk({"The simulated scanner"}, 120); }
TEST(ReadmeWalkthrough, ScanningThroughTheIsisDriver) { Walk({"Scanning through the ISIS driver"}, 120); }
TEST(ReadmeWalkthrough, ButtonScansThenTheConfigurationPanel) {
  Walk({"Button scans", "The configuration panel"}, 180);
}
TEST(ReadmeWalkthrough, TheHalServiceOnDBus) { Walk({"The HAL service on D-Bus"}, 120); }

}  // namespace
}  // namespace pw::walkthrough
