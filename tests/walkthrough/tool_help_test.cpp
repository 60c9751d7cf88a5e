// Every program of ours and the wrapper answer --help with exit 0 and name what is wrong with a bad command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell_run.h"

namespace pw::walkthrough {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Case {
  const char* command;  // shell text, run in the source folder
  int exit_code;
  const char* says;     // on stdout for help, on stderr otherwise
};

TEST(ToolHelp, HelpSucceedsWithoutADisplayAndWrongArgumentsAreNamed) {
  const Case cases[] = {
      {"./pw5150.sh --help", 0, "usage: ./pw5150.sh COMMAND"},
      {"./pw5150.sh test --help", 0, "usage: ./pw5150.sh test"},
      {"./pw5150.sh build -h", 0, "usage: ./pw5150.sh build"},
      {"./pw5150.sh install --help", 0, "usage: ./pw5150.sh install"},
      {"./pw5150.sh setup --help", 0, "usage: ./pw5150.sh setup"},
      {"./pw5150.sh uninstall --help", 0, "usage: ./pw5150.sh uninstall [--prefix DIR]"},
      {"./pw5150.sh uninstall --all", 2, "uninstall takes only --prefix DIR, not '--all'"},
      {"./pw5150.sh build arm", 2, "unknown preset 'arm'"},
      {"./pw5150.sh test --fast", 2, "test takes no arguments, not '--fast'"},
      {"./pw5150.sh frob", 2, "unknown command 'frob'"},
      // The wrapper scans the simulator through the HAL, not as the client alone
      // does: its help says so, over the client's options, which it passes on.
      {"PW5150_SCAN_PRESET=$PRESET ./pw5150.sh scan --help", 0,
       "through the in-process HAL (PW5150IP),\n  D-Bus and the HAL service copy (PW5150HS)"},
      {"PW5150_SCAN_PRESET=$PRESET ./pw5150.sh scan --help", 0, "\n  --sheets N "},
      {"$BUILD/tools/devinstall/pw5150-devinstall --help", 0, "usage: pw5150-devinstall"},
      {"$BUILD/tools/devinstall/pw5150-devinstall hal -h", 0, "usage: pw5150-devinstall"},
      {"$BUILD/tools/devinstall/pw5150-devinstall install --colour red", 2, "unknown option '--colour'"},
      {"$BUILD/tools/reg/pw5150-reg --help", 0, "usage: pw5150-reg"},
      {"$BUILD/tools/reg/pw5150-reg list --view 16 HKLM", 2, "--view: takes 32 or 64, not '16'"},
      {"$BUILD/outside/simscanner/pw5150-simd --help", 0, "usage: pw5150-simd"},
      {"$BUILD/outside/simscanner/pw5150-simd --warmup -3", 2, "--warmup: takes a number from 0 to 1000"},
      {"$BUILD/outside/simscanner/pw5150-simd --serial", 2, "--serial needs a value"},
      {"$BUILD/outside/simscanner/pw5150-simd --send status --exec 'load 1'", 2, "--send talks to a running daemon"},
  };
  const std::string prelude = "unset DISPLAY WAYLAND_DISPLAY; BUILD=" + Quoted(PW5150_BUILD_TREE) +
                             "; PRESET=" + Quoted(std::filesystem::path(PW5150_BUILD_TREE).filename().string()) + "; ";
  for (const Case& c : cases) {
    const ShellRun run = RunShell(prelude + c.command, PW5150_SOURCE_TREE, 60);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.command << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.says)) << c.command;
    if (c.exit_code == 0) {
      EXPECT_THAT(run.output, StartsWith("usage:")) << c.command;
    }
  }
}

}  // namespace
}  // namespace pw::walkthrough
