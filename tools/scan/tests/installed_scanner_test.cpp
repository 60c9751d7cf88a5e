// pw5150-scan against installed scanners: a simulated one served by a separate pw5150-simd, found by its serial or as the only one, and one that another scan is using.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_read.h"
#include "program_run.h"
#include "simscanner/page_image.h"
#include "testing/child_process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using pw::scan::testing::LogText;
using pw::scan::testing::ProgramRun;
using pw::scan::testing::RunProgram;
using pw::testing::BuildOutput;
using pw::testing::ChildProcess;
namespace simscanner = pw::simscanner;

std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }

ProgramRun Scan(const std::string& args) { return RunProgram(PW5150_SCAN_PROGRAM, args); }

// A pw5150-simd of its own, installed as a simulated scanner, as the README sets one up.
class InstalledSimulator : public ::testing::Test {
 protected:
  void Serve(const std::string& serial, const std::string& load) {
    daemon_ = ChildProcess::Spawn(BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", serial, "--exec", load});
    const auto socket = Root() / "objects" / "simscanner" / (serial + ".sock");
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(socket)) << "pw5150-simd did not start";
  }
  void Install(const std::string& serial) {
    const ProgramRun run = RunProgram(BuildOutput("tools/devinstall/pw5150-devinstall"),
                                      "install --simulator --serial " + serial);
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  void Send(const std::string& serial, const std::string& command) {
    const ProgramRun run = RunProgram(BuildOutput("outside/simscanner/pw5150-simd"),
                                      "--serial " + serial + " --send '" + command + "'");
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  void TearDown() override {
    if (daemon_) daemon_->Kill();
  }

  std::optional<ChildProcess> daemon_;
};

TEST_F(InstalledSimulator, ScansTheNamedScannerThenTheOnlyOne) {
  ASSERT_NO_FATAL_FAILURE(Serve("SIMD42", "load 2"));
  ASSERT_NO_FATAL_FAILURE(Install("SIMD42"));
  const std::filesystem::path out = Root() / "pages";
  const ProgramRun run = Scan("--device SIMD42 --mode gray --resolution 200 --output '" + out.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Installed scanner SIMD42 (simulator, instance 0000)"));
  EXPECT_THAT(run.output, HasSubstr("Selecting usb:0xf0e5:0x5150:SIMD42"));
  EXPECT_THAT(run.output, HasSubstr("4 page(s) of 2 sheet(s) written to " + out.string()));
  for (const char* name : {"page-001-front.png", "page-002-rear.png"}) {
    const auto png = pw::scan::testing::ReadPng(out / name);
    ASSERT_TRUE(png.has_value()) << name;
    EXPECT_EQ(png->width, 1700u);
  }

  // The daemon's feeder is empty now; the only installed scanner is found
  // without a serial and says so.
  const ProgramRun empty = Scan("--installed");
  EXPECT_EQ(empty.exit_code, 1) << empty.output;
  EXPECT_THAT(empty.output, HasSubstr("the feeder is empty"));

  // Its serial is not the built-in simulator's to take.
  const ProgramRun taken = Scan("--serial SIMD42");
  EXPECT_EQ(taken.exit_code, 1);
  // The refusal names the program that holds the serial.
  EXPECT_THAT(taken.output, HasSubstr("pw5150-simd (process "));
  EXPECT_THAT(taken.output, HasSubstr("serves the simulated scanner SIMD42: scan it with --device SIMD42"));
}

TEST_F(InstalledSimulator, WhatCannotBeScannedIsNamed) {
  struct Case {
    const char* args;
    int code;
    const char* message;
  };
  EXPECT_THAT(Scan("--installed").output, HasSubstr("no scanner is installed"));
  ASSERT_NO_FATAL_FAILURE(Install("GONE1"));
  ASSERT_NO_FATAL_FAILURE(Install("GONE2"));
  const Case cases[] = {
      {"--installed", 1, "several scanners are installed (GONE1, GONE2): name one with --device SERIAL"},
      {"--device NOPE", 1, "no installed scanner has the serial NOPE (installed: GONE1, GONE2)"},
      {"--device GONE1", 1, "installed but no pw5150-simd serves it"},
      {"--device GONE1 --sheets 2", 2, "--sheets sets up the built-in simulated scanner"},
      {"--device GONE1 --installed", 2, "choose --device SERIAL or --installed, not both"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Scan(c.args);
    EXPECT_EQ(run.exit_code, c.code) << c.args << "\n" << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.message)) << c.args;
  }
}

// The lines of a grey 300 dpi page that differ from what the simulated sheet
// holds there, with the feeder window's left edge where most bytes agree.
std::size_t WrongLines(const std::filesystem::path& file, std::uint32_t sheet, simscanner::Side side) {
  const auto png = pw::scan::testing::ReadPng(file);
  if (!png || png->color_type != PNG_COLOR_TYPE_GRAY) return SIZE_MAX;
  simscanner::LineFormat format;
  format.pixels = png->width;
  std::vector<std::uint8_t> expected(simscanner::LineBytes(format));
  const auto differs = [&](std::uint32_t line) {
    simscanner::RenderLine(format, sheet, side, line, expected.data());
    return std::memcmp(png->pixels.data() + std::size_t{line} * png->width, expected.data(), expected.size()) != 0;
  };
  std::size_t best = SIZE_MAX;
  std::uint32_t best_left = 0;
  for (format.left_pixels = 0; format.left_pixels < 300; ++format.left_pixels) {
    std::size_t wrong = 0;
    for (std::uint32_t line = 50; line < png->height; line += 397) wrong += differs(line);
    if (wrong < best) {
      best = wrong;
      best_left = format.left_pixels;
    }
  }
  format.left_pixels = best_left;
  std::size_t wrong = 0;
  for (std::uint32_t line = 0; line < png->height; ++line) wrong += differs(line);
  return wrong;
}

// A second scan of a scanner that a first one is scanning with, on either path
// the scan client takes (the low-level driver, the engine's exports): each waits
// out the engine's access lock once and says the scanner is in use, instead of
// calling it gone or its feeder empty; the first reads every sheet whole.
TEST_F(InstalledSimulator, ASecondScanOfAScannerInUseSaysSoAndTheFirstCompletes) {
  constexpr std::uint32_t kSheets = 8;
  ASSERT_NO_FATAL_FAILURE(Serve("BUSY1", "load " + std::to_string(kSheets)));
  ASSERT_NO_FATAL_FAILURE(Install("BUSY1"));
  // Slow image reads (some 3 s of delay a sheet) keep the first scan going
  // well past the others' wait, however fast the machine.
  ASSERT_NO_FATAL_FAILURE(Send("BUSY1", "fault slow opcode=0x28 type=0 count=100000 ms=100"));
  const std::filesystem::path pages = Root() / "first";
  const std::filesystem::path first_log = Root() / "first.log";
  ChildProcess first = pw::scan::testing::StartProgram(
      PW5150_SCAN_PROGRAM, {"--device", "BUSY1", "--mode", "gray", "--output", pages.string()},
      first_log);
  for (int i = 0; i < 1200 && LogText(first_log).find("page-001-front.png") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_THAT(LogText(first_log), HasSubstr("page-001-front.png"));

  std::vector<std::pair<std::string, ChildProcess>> seconds;
  for (const char* mode : {"gray", "jpeg"}) {
    seconds.emplace_back(mode, pw::scan::testing::StartProgram(
                                   PW5150_SCAN_PROGRAM,
                                   {"--device", "BUSY1", "--mode", mode, "--output", (Root() / mode).string()},
                                   Root() / (std::string(mode) + ".log")));
  }
  for (auto& [mode, second] : seconds) {
    EXPECT_EQ(second.Wait(std::chrono::seconds(120)), 1) << mode;
    const std::string output = LogText(Root() / (mode + ".log"));
    EXPECT_THAT(output, HasSubstr("the scanner is in use by another program: wait for it to finish and scan again"))
        << mode << "\n" << output;
    EXPECT_THAT(output, Not(HasSubstr("feeder is empty"))) << mode;
    EXPECT_THAT(output, Not(HasSubstr("failed: the scanner is in use"))) << mode;
    EXPECT_FALSE(std::filesystem::exists(Root() / mode / "page-001-front.png")) << mode;
  }
  EXPECT_FALSE(first.Wait(std::chrono::milliseconds(0)).has_value())
      << "the first scan ended before the second ones did: they did not meet it scanning";

  ASSERT_EQ(first.Wait(std::chrono::seconds(300)), 0) << LogText(first_log);
  EXPECT_THAT(LogText(first_log), HasSubstr(std::to_string(2 * kSheets) + " page(s) of " + std::to_string(kSheets) +
                                            " sheet(s)"));
  for (std::uint32_t sheet = 1; sheet <= kSheets; ++sheet) {
    for (const auto side : {simscanner::Side::Front, simscanner::Side::Rear}) {
      char name[32];
      std::snprintf(name, sizeof name, "page-%03u-%s.png", static_cast<unsigned>(sheet),
                    side == simscanner::Side::Front ? "front" : "rear");
      EXPECT_EQ(WrongLines(pages / name, sheet, side), 0u) << name;
    }
  }
}

}  // namespace
