// pw5150-scan as a user ends it or meets a failure before its first page: only whole pages stay, nothing half made, and the words say why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "png_read.h"
#include "program_run.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using pw::scan::testing::LogText;
using pw::scan::testing::ProgramRun;
using pw::scan::testing::RunProgram;
using pw::scan::testing::StartProgram;
namespace fs = std::filesystem;

fs::path Root() { return std::getenv("PW5150_ROOT"); }

TEST(ScanInterrupt, ASignalMidScanKeepsOnlyWholePagesAndSaysWhere) {
  struct Case {
    int signal;
    int exit_code;
  };
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    const fs::path pages = Root() / ("pages-" + std::to_string(c.signal));
    const fs::path log = Root() / ("scan-" + std::to_string(c.signal) + ".log");
    pw::testing::ChildProcess scan =
        StartProgram(PW5150_SCAN_PROGRAM, {"--sheets", "30", "--mode", "gray", "--output", pages.string()}, log);
    // Mid-page: the next page's hidden file is being written once a page is whole.
    for (int i = 0; i < 600 && !fs::exists(pages / "page-001-rear.png"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(pages / "page-001-rear.png")) << LogText(log);
    ASSERT_TRUE(scan.Signal(c.signal)) << LogText(log);
    ASSERT_EQ(scan.Wait(std::chrono::seconds(60)), c.exit_code) << LogText(log);

    std::uint32_t whole = 0;
    for (const auto& entry : fs::directory_iterator(pages)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
      const auto png = pw::scan::testing::ReadPng(entry.path());
      ASSERT_TRUE(png.has_value()) << name << " is not a whole page";
      EXPECT_EQ(png->height, 3300u) << name;
      ++whole;
    }
    const std::string output = LogText(log);
    EXPECT_THAT(output, HasSubstr("interrupted: the scan was ended; " + std::to_string(whole) +
                                  " whole page(s) kept in " + pages.string()))
        << output;
    EXPECT_THAT(output, Not(HasSubstr("the scan stopped"))) << output;
  }
}

TEST(ScanInterrupt, AScanThatFailsBeforeItsFirstPageLeavesNoFolderItMade) {
  const fs::path kept = Root() / "kept";
  fs::create_directories(kept);
  struct Case {
    const char* what;
    std::string output;  // --output, or empty for the scan root's own folder
    fs::path gone;       // what must not stay
  };
  const Case cases[] = {
      {"a folder named and made with its parents", (Root() / "made" / "deeper" / "pages").string(), Root() / "made"},
      {"the scan root's own run folder", "", Root() / "scans"},
      {"a folder that was there stays", kept.string(), Root() / "none"},
  };
  for (const Case& c : cases) {
    const ProgramRun run =
        RunProgram(PW5150_SCAN_PROGRAM, "--sheets 0" + (c.output.empty() ? std::string() : " --output '" + c.output + "'"));
    EXPECT_EQ(run.exit_code, 1) << c.what << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr("the feeder is empty")) << c.what;
    EXPECT_FALSE(fs::exists(c.gone)) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(kept));
}

// A scan root on a small file system that fills: the words name the full disk,
// whether the pages or the service copy of ./pw5150.sh scan meet it first.
TEST(ScanInterrupt, AScanRootOnAFullDiskSaysTheDiskIsFull) {
  const fs::path disk = Root() / "small";
  fs::create_directories(disk);
  ASSERT_EQ(RunProgram("mount", "-t tmpfs -o size=1m tmpfs '" + disk.string() + "'").exit_code, 0)
      << "a 1 MiB tmpfs cannot be mounted (the test runs as root, as CI does)";
  struct Case {
    const char* what;
    std::string environment;
    std::string message;
  };
  const Case cases[] = {
      {"pages", "", "the disk is full (No space left on device)"},
      // With a bus named, the scan first makes the HAL service copy, which does not fit.
      {"copy", "PW5150_BUS_ADDRESS=unix:path=" + (disk / "no-bus").string(),
       "cannot make the HAL service copy in " + (disk / "copy" / "programfiles").string() + ": the disk is full"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram("env", "PW5150_ROOT='" + (disk / c.what).string() + "' " + c.environment + " '" +
                                                 PW5150_SCAN_PROGRAM + "' --sheets 3");
    EXPECT_EQ(run.exit_code, 1) << c.what << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.message)) << c.what << "\n" << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("Input/output error"))) << c.what;
    // Room for the next case.
    fs::remove_all(disk / c.what);
  }
  EXPECT_EQ(RunProgram("umount", "'" + disk.string() + "'").exit_code, 0);
}

}  // namespace
