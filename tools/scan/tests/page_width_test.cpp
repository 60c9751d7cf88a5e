// One letter sheet in the feeder, scanned on every path a user has: the page's width in
// pixels and the window's left edge the engine is given must not depend on the path.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "scan_bus.h"
#include "testing/private_dbus_daemon.h"

namespace {

using pw::scan::testing::RunProgram;
using pw::testing::PrivateDbusDaemon;

std::filesystem::path Root() { return std::getenv("PW5150_ROOT"); }
std::filesystem::path EngineLog() { return Root() / "engine-log" / "CVDrv.txt"; }

std::string Text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last value the engine's log gives for a field of the application's record.
std::optional<int> LoggedField(const std::string& log, const std::string& field) {
  const std::regex line("AP\\.ScanParameter\\." + field + " = (-?[0-9]+)");
  std::optional<int> last;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
    last = std::stoi((*it)[1].str());
  }
  return last;
}

// The first page's width as the program reports it ("... 2552 x 3300 ...").
std::optional<int> ReportedWidth(const std::string& output) {
  std::smatch match;
  if (!std::regex_search(output, match, std::regex("page-001[^ ]* +([0-9]+) x [0-9]+"))) return std::nullopt;
  return std::stoi(match[1].str());
}

enum class Path { Lld, Hal, Engine, Isis };

// One scan of the table: a path, a kind of page and a resolution, and the width
// in pixels that the page and the engine's window must have.
struct WidthCase {
  Path path;
  bool color;
  int dpi;
  int pixels;
};

// The name CTest gives the case: letters, digits and '_' only.
std::string ValueName(const WidthCase& c) {
  const char* path = "";
  switch (c.path) {
    case Path::Lld: path = "LowLevelDriver"; break;
    case Path::Hal: path = "HalService"; break;
    case Path::Engine: path = "Engine"; break;
    case Path::Isis: path = "IsisDriver"; break;
  }
  return std::string(path) + (c.color ? "_Colour_" : "_Grey_") + std::to_string(c.dpi) + "dpi";
}

void PrintTo(const WidthCase& c, std::ostream* out) { *out << ValueName(c); }

// Letter (8.5 inches) centred in the 8.55-inch feeder, its width widened to the
// scanner's groups of 4 pixels so that none of the paper is lost. The ISIS driver
// offers its zones in groups of at least 8 pixels, rounded down within the paper,
// so its page is narrower by those few pixels.
//
// Every path a user has at every resolution, each a test of its own: a whole-program
// scan is costly under the sanitizers, and one test of them all outlasts its limit.
std::vector<WidthCase> EveryPath() {
  struct Width {
    int dpi;
    int pixels;
    int isis_pixels;
  };
  std::vector<WidthCase> cases;
  for (const Width w : {Width{200, 1700, 1696}, Width{300, 2552, 2544}, Width{600, 5100, 5096}}) {
    for (const Path path : {Path::Lld, Path::Hal, Path::Engine, Path::Isis}) {
      for (const bool color : {true, false}) {
        if (path == Path::Engine && !color) continue;  // the engine's own path scans compressed colour only
        if (path == Path::Engine && w.dpi == 200) continue;  // and at 300 or 600 only: compressed pages are not scaled
        cases.push_back({path, color, w.dpi, path == Path::Isis ? w.isis_pixels : w.pixels});
      }
    }
  }
  return cases;
}

struct Scanned {
  std::optional<int> width;     // pixels of the page written
  std::optional<int> pixels;    // PixelNum the engine was given
  std::optional<int> left;      // Left the engine was given, 1/300 inch
  std::string output;
};

class PageWidth : public ::testing::TestWithParam<WidthCase> {
 protected:
  void SetUp() override {
    // The engine's log shows the window each path gives the engine.
    const std::string key = "'HKLM\\Software\\TavroData\\TWAIN'";
    for (const std::string& value : {"SAVEPATH REG_SZ '" + EngineLog().parent_path().string() + "'",
                                    std::string("DEBUGLEVEL REG_DWORD 1"), std::string("BUFFERED_LOG REG_DWORD 0")}) {
      ASSERT_EQ(RunProgram(PW5150_REG_PROGRAM, "set " + key + " " + value).exit_code, 0) << value;
    }
    std::filesystem::create_directories(EngineLog().parent_path());
    // The HAL service's path reaches the service over a private bus.
    if (GetParam().path == Path::Hal) {
      ASSERT_NO_THROW(bus_ = pw::scan::testing::StartScanBus(Root()));
      ASSERT_TRUE(bus_.has_value());
    }
  }

  Scanned Scan(Path path, bool color, int dpi) {
    // Apart from other cases' pages and log when the program runs them all in one root.
    const std::string out = (Root() / ("pages-" + ValueName(GetParam()))).string();
    std::filesystem::remove(EngineLog());
    std::string command;
    if (path == Path::Isis) {
      command = std::string("'") + PW5150_ISIS_SCAN_PROGRAM + "' --sheets 1 --kind " + (color ? "colour" : "grey") +
                " --dpi " + std::to_string(dpi) + " --out '" + out + "'";
    } else {
      const std::string bus = path == Path::Hal ? "PW5150_BUS_ADDRESS='" + bus_->address() + "' " : "";
      const char* mode = path == Path::Engine ? "jpeg" : color ? "color" : "gray";
      command = "env -u PW5150_BUS_ADDRESS " + bus + "'" + PW5150_SCAN_PROGRAM + "' --sheets 1 --mode " + mode +
                " --resolution " + std::to_string(dpi) + " --output '" + out + "'";
    }
    Scanned scanned;
    const auto run = RunProgram("/bin/sh", "-c \"" + command + "\"");
    scanned.output = run.output;
    if (run.exit_code != 0) return scanned;
    const std::string log = Text(EngineLog());
    scanned.width = ReportedWidth(run.output);
    scanned.pixels = LoggedField(log, "PixelNum");
    scanned.left = LoggedField(log, "Left");
    return scanned;
  }

  std::optional<PrivateDbusDaemon> bus_;
};

// The page's width and the window's left edge do not depend on the path. Letter's
// left edge is 25/1000 inch in, which is 7/300 inch at every resolution; where the
// ISIS driver places the page is its own host's paper choice and is not compared.
TEST_P(PageWidth, LetterHasOneWidthAndLeftEdge) {
  const WidthCase c = GetParam();
  constexpr int kLeft = 7;
  const Scanned s = Scan(c.path, c.color, c.dpi);
  ASSERT_TRUE(s.width.has_value()) << s.output;
  EXPECT_EQ(*s.width, c.pixels);
  EXPECT_EQ(s.pixels, c.pixels);
  if (c.path != Path::Isis) {
    EXPECT_EQ(s.left, kLeft);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, PageWidth, ::testing::ValuesIn(EveryPath()));

}  // namespace
