// pw5150-scan against installed scanners: a simulated one served by a separate pw5150-simd, found by its serial or as the only one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "png_read.h"
#include "program_run.h"
#include "testing/child_process.h"

namespace {

using ::testing::HasSubstr;
using pw::scan::testing::ProgramRun;
using pw::scan::testing::RunProgram;
using pw::testing::BuildOutput;
using pw::testing::ChildProcess;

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

}  // namespace
