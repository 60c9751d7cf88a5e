// pw5150-scan end to end, run as a user runs it: the scanner found through the stack, the feeder scanned, the pages on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "png_read.h"
#include "program_run.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

using ScanRun = pw::scan::testing::ProgramRun;

// `args` is shell text, so callers single-quote the paths they pass.
ScanRun RunScan(const std::string& args) { return pw::scan::testing::RunProgram(PW5150_SCAN_PROGRAM, args); }

std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

// Returns an empty list for a missing folder, where directory_iterator would throw. This lets the
// failure tests check that no folder was left behind.
std::vector<std::string> PagesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The folder must hold exactly `names` in sorted order, and each file must decode to the given
// size and color type. An ASSERT here ends only this helper, not the calling test.
void ExpectPages(const std::filesystem::path& folder, const std::vector<std::string>& names, std::uint32_t width,
                 std::uint32_t height, int color_type) {
  ASSERT_EQ(PagesIn(folder), names);
  for (const std::string& name : names) {
    const auto png = pw::scan::testing::ReadPng(folder / name);
    ASSERT_TRUE(png.has_value()) << name << " does not decode";
    EXPECT_EQ(png->width, width) << name;
    EXPECT_EQ(png->height, height) << name;
    EXPECT_EQ(png->color_type, color_type) << name;
  }
}

// A serial other than the default shows that the engine selects the device
// that was asked for, not merely the first one it finds.
class ScanClient : public ::testing::TestWithParam<const char*> {};

// One run with two sheets must list the engine's scanners, select the one with the requested
// serial, scan through the driver and leave four decodable colour pages.
TEST_P(ScanClient, FindsTheScannerThroughTheEngineAndScansThroughTheDriver) {
  const std::string serial = GetParam();
  const std::filesystem::path out = Root() / "pages";
  // The output path is single-quoted because it passes through the shell.
  const ScanRun run = RunScan("--serial " + serial + " --sheets 2 --output '" + out.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Scanners the engine lists:"));
  EXPECT_THAT(run.output, HasSubstr("serial \"" + serial + "\""));
  EXPECT_THAT(run.output, HasSubstr("Selecting usb:0xf0e5:0x5150:" + serial));
  // The newline on each side makes the serial the whole value of its own line.
  EXPECT_THAT(run.output, ContainsRegex("\n  serial +" + serial + "\n"));
  EXPECT_THAT(run.output, ContainsRegex("\n  ADF simplex scans +[0-9]+\n"));
  EXPECT_THAT(run.output, HasSubstr("through the low-level driver's Control and Read"));
  EXPECT_THAT(run.output, HasSubstr("page-002-rear.png  2552 x 3300 pixels"));
  // Each sheet gives a front and a rear page, so 2 sheets give 4 pages.
  EXPECT_THAT(run.output, HasSubstr("4 page(s) of 2 sheet(s) written to " + out.string()));
  ExpectPages(out, {"page-001-front.png", "page-001-rear.png", "page-002-front.png", "page-002-rear.png"}, 2552,
              3300, PNG_COLOR_TYPE_RGB);
}

// Each serial runs the whole test once.
INSTANTIATE_TEST_SUITE_P(Serials, ScanClient, ::testing::Values("SIM0001", "PW42Q"));

TEST(ScanClientPages, GrayAt200DpiGoesToANewFolderUnderTheScanRoot) {
  const ScanRun run = RunScan("--sheets 1 --mode gray --resolution 200");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Here PagesIn lists the run folders under the scan root. Exactly one means this run made one
  // new folder.
  const std::vector<std::string> runs = PagesIn(Root() / "scans");
  ASSERT_EQ(runs.size(), 1u) << run.output;
  EXPECT_THAT(runs.front(), ::testing::StartsWith("scan-"));
  EXPECT_THAT(run.output, HasSubstr((Root() / "scans" / runs.front()).string()));
  // 1700 x 2200 pixels is 8.5 by 11 inches at the 200 dpi asked for.
  ExpectPages(Root() / "scans" / runs.front(), {"page-001-front.png", "page-001-rear.png"}, 1700, 2200,
              PNG_COLOR_TYPE_GRAY);
  // Viewers show the page at its true size: 200 dpi is 7874 pixels per metre.
  const auto phys = pw::scan::testing::ReadPhys(Root() / "scans" / runs.front() / "page-001-rear.png");
  ASSERT_TRUE(phys.has_value());
  // 200 / 0.0254 is 7874.02.
  EXPECT_EQ(phys->x_per_unit, 7874u);
  EXPECT_EQ(phys->y_per_unit, 7874u);
}

// An empty feeder must give exit code 1, one plain message naming driver code 7, no offer to
// retry, and no run folder left under the scan root.
TEST(ScanClientFailures, AnEmptyFeederEndsWithAClearMessageAndNoFolder) {
  const ScanRun run = RunScan("--sheets 0");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the scan stopped: the feeder is empty: load paper and scan again (driver code 7)"));
  EXPECT_THAT(run.output, Not(HasSubstr("Retry")));
  EXPECT_TRUE(PagesIn(Root() / "scans").empty()) << "an empty run folder was left behind";
}

// Without the simulator's "running" line in the output, the refusal came before the simulator
// reported running. The earlier empty file is kept untouched.
TEST(ScanClientFailures, AFolderWithEarlierPagesIsRefusedBeforeScanning) {
  const std::filesystem::path out = Root() / "pages";
  std::filesystem::create_directories(out);
  std::fclose(std::fopen((out / "page-001-front.png").c_str(), "w"));
  const ScanRun run = RunScan("--sheets 1 --output '" + out.string() + "'");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("already holds scanned pages"));
  EXPECT_THAT(run.output, Not(HasSubstr("Simulated PW5150 running")));
  EXPECT_EQ(PagesIn(out), std::vector<std::string>{"page-001-front.png"});
}

// What each failure the README lists looks like to the user, shown with the
// built-in simulator's --fault; the pages before the failure stay.
TEST(ScanClientFailures, EachFailureIsNamedInPlainWords) {
  // pages_kept counts the whole pages written before the faulty sheet. Each earlier sheet gives a
  // front and a rear, so a fault at sheet 2 keeps 2 and one at sheet 1 keeps 0.
  struct Case {
    const char* fault;
    const char* message;
    std::size_t pages_kept;
  };
  const Case cases[] = {
      {"jam@2", "sheet 2 (front): an item is jammed in the scanner (driver code 2)", 2},
      {"multifeed@1", "sheet 1 (front): multiple pages were fed through the ADF at one time (driver code 10)", 0},
      {"skew@2", "sheet 2 (front): the item has been fed through at too great of an angle (driver code 67)", 2},
      {"unplug@2", "sheet 2 (front): the scanner was disconnected (driver code 32768): connect it again", 2},
  };
  for (const Case& c : cases) {
    // Each fault gets its own output folder, so page counts from different cases never mix.
    const std::filesystem::path out = Root() / c.fault;
    const ScanRun run = RunScan(std::string("--sheets 3 --fault ") + c.fault + " --output '" + out.string() + "'");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr(std::string("the scan stopped: ") + c.message)) << c.fault;
    EXPECT_EQ(PagesIn(out).size(), c.pages_kept) << c.fault;
  }
}

// Compressed pages meet the simulated sheet's faults as uncompressed ones do:
// the scan stops on them instead of ending as a success.
TEST(ScanClientFailures, AJpegScanStopsOnTheSheetsFault) {
  struct Case {
    const char* fault;
    const char* message;
    std::size_t pages_kept;
  };
  // For the same faults, JPEG scans word the jam and multifeed messages differently, and where
  // codes appear they are status and error pairs, not driver codes.
  const Case cases[] = {
      {"jam@2", "sheet 2 (front): paper jam (status 103, error 2013)", 2},
      {"multifeed@1", "sheet 1 (front): multifeed: more than one sheet was fed at once", 0},
      // The whole compressed side comes in one read, which also carries its page end.
      {"skew@2", "sheet 2 (front): the item has been fed through at too great of an angle (status 253, error 2033)",
       2},
  };
  for (const Case& c : cases) {
    const std::filesystem::path out = Root() / (std::string("jpeg-") + c.fault);
    const ScanRun run =
        RunScan(std::string("--sheets 3 --mode jpeg --fault ") + c.fault + " --output '" + out.string() + "'");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr(std::string("the scan stopped: ") + c.message)) << c.fault;
    EXPECT_EQ(PagesIn(out).size(), c.pages_kept) << c.fault;
  }
}

// A JPEG scan stays on the engine's own exports: an unplug there reads the same, with the engine's pair.
TEST(ScanClientFailures, AnUnplugDuringAJpegScanIsNamedAsADisconnect) {
  const std::filesystem::path out = Root() / "jpeg-unplug";
  // Sheet 1's front and rear are written before the unplug on sheet 2, hence 2 pages.
  const ScanRun run = RunScan("--sheets 3 --mode jpeg --fault unplug@2 --output '" + out.string() + "'");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("the scan stopped: sheet 2 (front): the scanner was disconnected (status 250, "
                                    "error 2023): connect it again"));
  EXPECT_EQ(PagesIn(out).size(), 2u);
}

// An unknown option gives exit code 2 with the usage. --help exits 0 after other options without
// starting the simulator, and a --fault beyond the sheets asked for is a usage error with exit
// code 2.
TEST(ScanClientFailures, AnUnknownOptionShowsTheUsage) {
  const ScanRun run = RunScan("--colour");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_THAT(run.output, HasSubstr("unknown option '--colour'"));
  EXPECT_THAT(run.output, HasSubstr("usage: pw5150-scan"));
  const ScanRun help = RunScan("--sheets 2 --help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.output, HasSubstr("--fault KIND@N"));
  EXPECT_THAT(help.output, Not(HasSubstr("Simulated PW5150 running")));
  const ScanRun past_the_feeder = RunScan("--sheets 2 --fault jam@3");
  EXPECT_EQ(past_the_feeder.exit_code, 2);
  EXPECT_THAT(past_the_feeder.output, HasSubstr("--fault names sheet 3 of 2"));
}

}  // namespace
