// The driver's settings stores: trace lines by level, REGPATH, the symbolic-link refusal, the dump header and the setscan.ini switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "settings/ini_files.h"
#include "settings/raw_dump.h"
#include "settings/trace_file.h"
#include "settings/twain_values.h"
#include "state/driver_state.h"
#include "support/driver_fixture.h"
#include "support/util/search_path.h"

namespace pw::isis::testing {
namespace {

using TraceFile = FreshStateTest;
using TwainValues = FreshStateTest;
using RawDump = FreshStateTest;
using SetscanIni = FreshStateTest;

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Each level starts from a removed trace file and a fresh RefreshTraceLevel, because EnableTrace
// only writes the registry. One level-1 line and one level-2 line are then traced. Level 0 leaves
// no file, level 1 keeps only the level-1 line as bare text, and level 3 keeps both lines, each
// after a clock prefix.
TEST_F(TraceFile, LinesFollowTheDebugLevel) {
  struct Case { std::uint32_t level; bool written; bool prefixed; };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{3, true, true}}) {
    SCOPED_TRACE(c.level);
    const auto file = EnableTrace(c.level);
    std::filesystem::remove(file);
    RefreshTraceLevel();
    // The folder exists before anything is traced, so a missing file at level 0 comes from the
    // level alone.
    std::filesystem::create_directories(file.parent_path());
    TraceLine(1, "In ", 1, "InitializeScanner");
    TraceNumber(2, "Out", 1, "InitializeScanner", 5);
    const std::string text = ReadFile(file);
    if (!c.written) {
      EXPECT_FALSE(std::filesystem::exists(file));
      continue;
    }
    if (c.prefixed) {
      // The prefix is hours, minutes and seconds with four fraction digits, then "=>".
      EXPECT_THAT(text, MatchesRegex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{4}=>In   1: InitializeScanner : \r\n.*"));
      EXPECT_THAT(text, HasSubstr("=>Out  1: InitializeScanner : 5 \r\n"));
    } else {
      EXPECT_EQ(text, "In   1: InitializeScanner : \r\n");  // the level-2 line is left out
    }
  }
}

// A symbolic link standing where the trace file or a raw dump goes must not pass writes on to its
// target. The trace line is dropped, and WriteRawTiffHeader returns 0 rather than the 1 it gives
// for a plain file, so victim.txt still reads "keep".
TEST_F(TraceFile, ALinkInPlaceOfTheTraceFileIsNotFollowed) {
  const auto file = EnableTrace(1);
  RefreshTraceLevel();
  std::filesystem::create_directories(file.parent_path());
  const auto target = file.parent_path() / "victim.txt";
  WriteFile(target, "keep");
  std::filesystem::create_symlink(target, file);
  TraceLine(1, "In ", 1, "LampOn");
  EXPECT_EQ(ReadFile(target), "keep");
  const auto dump = file.parent_path() / "Raw_0001.tif";
  std::filesystem::create_symlink(target, dump);
  EXPECT_EQ(WriteRawTiffHeader(dump, 2, 100, 10, 300), 0);
  EXPECT_EQ(ReadFile(target), "keep");
}

// TESTNTFS lands in the base key, while ISISUI, written after it, lands in the Sub subkey named by
// REGPATH. Reads then follow the subkey.
TEST_F(TwainValues, ARegPathMovesLaterValuesToItsSubkey) {
  ForgetRegPath();
  registry::Key base;
  ASSERT_EQ(base.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), win::ERROR_SUCCESS);
  base.SetString(u"REGPATH", u"Sub");
  WriteTwainValue("TESTNTFS", "OK", kValueText, 3);  // written before REGPATH is known
  WriteTwainValue("ISISUI", "/x/advui.ini", kValueText, 13);
  registry::Key sub;
  ASSERT_EQ(sub.Open(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN\\Sub"), win::ERROR_SUCCESS);
  std::string value;
  EXPECT_EQ(sub.GetString(u"ISISUI", value), win::ERROR_SUCCESS);
  EXPECT_EQ(value, "/x/advui.ini");
  EXPECT_EQ(ReadTwainText("ISISUI", 144), "/x/advui.ini");
  EXPECT_EQ(base.GetString(u"TESTNTFS", value), win::ERROR_SUCCESS);
  // The buffer is filled with '#' so the terminator shows. Four bytes hold "/x/" and its NUL, and
  // the cut read still returns 1. A missing value returns 0 and leaves an empty string.
  char small[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(ReadTwainValue("ISISUI", small, kValueText, sizeof small), 1);
  EXPECT_STREQ(small, "/x/");
  EXPECT_EQ(ReadTwainValue("MISSING", small, kValueText, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

// The header is little-endian TIFF with 13 directory entries of 12 bytes each, starting at offset
// 10. Entry 3 is BitsPerSample, whose count and value fields sit 4 and 8 bytes into it. Three
// 16-bit sample sizes at offset 186 make the file 186 + 3 × 2 = 192 bytes.
TEST_F(RawDump, HeaderOfAColourPage) {
  const auto file = EnableTrace(4).parent_path() / "Raw_0007.tif";
  std::filesystem::create_directories(file.parent_path());
  ASSERT_EQ(WriteRawTiffHeader(file, 3, 100, 20, 200), 1);
  const std::string bytes = ReadFile(file);
  ASSERT_EQ(bytes.size(), 192u);
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8; };
  const auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(bytes.substr(0, 2), "II");
  EXPECT_EQ(u16(2), 42);
  EXPECT_EQ(u16(8), 13);
  EXPECT_EQ(u16(10 + 3 * 12), 258);
  EXPECT_EQ(u32(10 + 3 * 12 + 8), 186u);          // the bits of three samples
  EXPECT_EQ(u32(10 + 9 * 12 + 8), 20u * 300u);    // strip bytes: 100 pixels of 24 bits, 20 lines
  EXPECT_EQ(u32(170), 200u);
  EXPECT_EQ(u16(186), 8);

  // The kinds a page's data message passes after the page set-up renumbered them.
  struct Case { std::uint32_t kind, samples, bits, photometric, strip_bytes; };
  // Strip bytes are 20 lines times the bytes in 100 pixels: 300 at 24 bits, 50 at 4 bits, 600 at
  // 48 bits, and 12 at 1 bit, where 12.5 rounds down.
  for (const Case& c : {Case{4, 3, 8, 2, 20 * 300}, Case{6, 1, 4, 1, 20 * 50}, Case{8, 3, 16, 2, 20 * 600},
                        Case{1, 1, 1, 1, 20 * 12}}) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(WriteRawTiffHeader(file, c.kind, 100, 20, 200), 1);
    const std::string page = ReadFile(file);
    const auto p16 = [&](std::size_t at) { return static_cast<std::uint8_t>(page[at]) | static_cast<std::uint8_t>(page[at + 1]) << 8; };
    const auto p32 = [&](std::size_t at) { return static_cast<std::uint32_t>(p16(at) | p16(at + 2) << 16); };
    EXPECT_EQ(p32(10 + 3 * 12 + 4), c.samples);
    // With three samples, BitsPerSample points to the array at 186. With one sample, the size sits
    // in the entry's own value field.
    EXPECT_EQ(c.samples == 3 ? p16(186) : static_cast<int>(p32(10 + 3 * 12 + 8)), static_cast<int>(c.bits));
    EXPECT_EQ(p32(10 + 5 * 12 + 8), c.photometric);
    EXPECT_EQ(p32(10 + 9 * 12 + 8), c.strip_bytes);
  }
}

// LocateSetscanIni returns 1 with the per-user ISIS Drivers path while the Windows folder has no
// setscan.ini. Once that file is written, it returns 0 with the Windows path.
TEST_F(SetscanIni, ThePerUserFileServesWhenTheWindowsFolderHasNone) {
  std::filesystem::path path;
  EXPECT_EQ(LocateSetscanIni(path), 1);
  EXPECT_EQ(path, support::UserAppDataFolder() / "ISIS Drivers" / "setscan.ini");
  WriteFile(WindowsSetscanIni(), "[x]\n");
  EXPECT_EQ(LocateSetscanIni(path), 0);
  EXPECT_EQ(path, WindowsSetscanIni());
}

}  // namespace
}  // namespace pw::isis::testing
