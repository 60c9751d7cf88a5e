// ./pw5150.sh scan says when it builds and shows the build's progress; a build with nothing to do stays quiet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell_run.h"

namespace pw::walkthrough {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

// A clone whose project is a stand-in: a few steps that make the scan
// program, a script that answers its help. The wrapper and its presets are
// the real ones.
fs::path StandInClone(const fs::path& clone) {
  fs::create_directories(clone);
  for (const char* file : {"pw5150.sh", "CMakePresets.json"}) {
    fs::create_symlink(fs::path(PW5150_SOURCE_TREE) / file, clone / file);
  }
  std::ofstream(clone / "scan.sh") << "#!/bin/sh\necho 'usage: pw5150-scan (stand-in)'\necho '  --sheets N  (stand-in)'\n";
  fs::permissions(clone / "scan.sh", fs::perms(0755));
  std::ofstream(clone / "CMakeLists.txt")
      << "cmake_minimum_required(VERSION 3.25)\nproject(stand_in NONE)\n"
         "foreach(step RANGE 1 11)\n"
         "  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/step${step} COMMAND ${CMAKE_COMMAND} -E touch step${step})\n"
         "  list(APPEND steps ${CMAKE_BINARY_DIR}/step${step})\n"
         "endforeach()\n"
         "add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tools/scan/pw5150-scan DEPENDS ${steps}\n"
         "  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/scan.sh tools/scan/pw5150-scan)\n"
         "add_custom_target(pw5150-scan DEPENDS ${CMAKE_BINARY_DIR}/tools/scan/pw5150-scan)\n";
  return clone;
}

TEST(WrapperBuild, AScanSaysItBuildsAndShowsProgressAndANoOpCheckStaysQuiet) {
  const fs::path clone = StandInClone(fs::path(std::getenv("PW5150_ROOT")) / "stand-in-clone");
  const std::string scan = "unset PW5150_SCAN_PRESET; ./pw5150.sh scan --help";

  const ShellRun first = RunShell(scan, clone, 120);
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_THAT(first.output, HasSubstr("pw5150.sh: configuring build/default for its first build\n"));
  EXPECT_THAT(first.output, HasSubstr("pw5150.sh: building what the scan needs in build/default\n"));
  // Not a terminal: a line at each tenth of the way, the last one whole.
  EXPECT_THAT(first.output, HasSubstr("  2 of 12 steps (16%)\n"));
  EXPECT_THAT(first.output, HasSubstr("  12 of 12 steps (100%)\n"));
  EXPECT_THAT(first.output, HasSubstr("\n  --sheets N  (stand-in)\n"));

  // The wrapper's help over the options of the program it built.
  const ShellRun again = RunShell(scan, clone, 120);
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_THAT(again.output, StartsWith("usage: ./pw5150.sh scan"));
  EXPECT_THAT(again.output, EndsWith("\n  --sheets N  (stand-in)\n"));

  // A failed build shows what it wrote and says so.
  std::ofstream(clone / "CMakeLists.txt", std::ios::app)
      << "add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/broken COMMAND false)\n"
         "add_custom_target(broken_step DEPENDS ${CMAKE_BINARY_DIR}/broken)\n"
         "add_dependencies(pw5150-scan broken_step)\n";
  const ShellRun broken = RunShell(scan, clone, 120);
  EXPECT_EQ(broken.exit_code, 1) << broken.output;
  EXPECT_THAT(broken.output, HasSubstr("FAILED: broken"));
  EXPECT_THAT(broken.output, HasSubstr("pw5150.sh: the build failed\n"));
}

}  // namespace
}  // namespace pw::walkthrough
