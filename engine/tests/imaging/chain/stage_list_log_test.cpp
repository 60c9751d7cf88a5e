// The stage-list log routine: names, unknown ids and parameter lines in the debug log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "debug_log/debug_log.h"
#include "imaging/chain/stage_list_log.h"
#include "imaging/pixel/pixel_blocks.h"
#include "platform/registry/key.h"
#include "platform/root.h"

namespace pw::engine {
namespace {

// The log goes into its own folder under the platform's logs area; StartLogAtLevel1 creates it.
std::filesystem::path LogFolder() { return platform::AreaFolder(platform::Area::Logs) / "chain-log"; }

// The save path, debug level 1 and unbuffered mode are written under the TWAIN key before
// StartDebugLog is called.
void StartLogAtLevel1() {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), 0u);
  std::filesystem::create_directories(LogFolder());
  ASSERT_EQ(key.SetString(u"SAVEPATH", LogFolder().string()), 0u);
  ASSERT_EQ(key.SetDword(u"DEBUGLEVEL", 1), 0u);
  ASSERT_EQ(key.SetDword(u"BUFFERED_LOG", 0), 0u);
  StartDebugLog();
}

std::string ReadLog() {
  // The file is read in binary, so the "\r\n" line ends the checks search for stay intact.
  std::ifstream in(LogFolder() / "CVDrv.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StageListLog, NamesEveryStageAndItsFieldsInOrder) {
  StartLogAtLevel1();
  std::uint8_t duplex[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // blColor at 0, Pixel at 4
  const std::uint32_t duplex_pixel = 2480;
  std::memcpy(duplex + 4, &duplex_pixel, 4);
  GrayWeightBlock gray{};
  gray.Pixel = 640;
  gray.CofficientR = 0.299;
  gray.CofficientG = 0.587;
  gray.CofficientB = 0.114;
  gray.ColorFilter = 2;
  std::uint8_t cut[20] = {};
  const std::uint32_t cut_fields[] = {5160, 10, 20, 30};  // Pixel, left, right, top
  std::memcpy(cut + 4, cut_fields, sizeof cut_fields);
  // Byte 0 is blColor and byte 2 is blDelayCutTop, as the expected lines show.
  cut[0] = 1;
  cut[2] = 1;
  std::uint8_t scale[28] = {};
  // Six 32-bit words from offset 0; the log shows the first as source width 100, the fourth as
  // destination length 100 and the last two as the fraction 3/4.
  const std::uint32_t scale_fields[] = {100, 200, 50, 100, 3, 4};
  std::memcpy(scale, scale_fields, sizeof scale_fields);
  // Ids 24 and 40 have no table row: 24 is still named, while 40 prints "?". The gray block is
  // reused for software gamma, whose stage logs no fields.
  const StageListEntry list[] = {{24, duplex}, {40, duplex}, {6, &gray}, {22, cut}, {19, scale}, {28, &gray}};
  // The answer is the number of entries logged, here all 6.
  EXPECT_EQ(LogImageProcessList(1, 6, list), 6u);
  // Level 2 lines stay out of a level-1 log.
  LogImageProcessList(2, 1, list + 2);
  StopDebugLog();

  const std::string log = ReadLog();
  SCOPED_TRACE(log);
  const char* expected[] = {
      "ImageProcess Stage 0 : KT740 Duplex to Face Down", " -> Pixel : 2480", " -> blColor : 1",
      "ImageProcess Stage 1 : ?",
      "ImageProcess Stage 2 : Color 24 to Gray 8", " -> Pixel : 640", " -> CofficientR : 0.299",
      " -> CofficientG : 0.587", " -> CofficientB : 0.114", " -> ColorFilter : 2",
      "ImageProcess Stage 3 : Cut Image", " -> Pixel : 5160", " -> blColor : 1", " -> blDelayCutTop : 1",
      " -> dwCutLeft : 10", " -> dwCutRight : 20", " -> dwCutTop : 30",
      "ImageProcess Stage 4 : Bilinear Scale", " -> dwSrcWidth : 100", " -> dwDestLength : 100",
      " -> dwYRateFraction : 3/4", " -> blYByRate : 0",
      "ImageProcess Stage 5 : Software gamma"};
  // Each line is searched for from where the previous one was found, so the lines must appear in
  // this order. The "\r\n" ending keeps a value from matching a longer one.
  std::size_t at = 0;
  for (const char* line : expected) {
    const std::size_t found = log.find(std::string(line) + "\r\n", at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
  // Stage 40 has no field lines, software gamma none either.
  EXPECT_EQ(log.find(" -> ", log.find("ImageProcess Stage 5"))  , std::string::npos);
  // The first field line after the unknown stage lies past stage 2's heading, so stage 1 printed
  // no fields.
  const std::size_t stage1 = log.find("ImageProcess Stage 1 : ?");
  EXPECT_GT(log.find(" -> ", stage1), log.find("ImageProcess Stage 2"));
  // The level-2 call would number its entry from 0, so this missing line shows that it wrote
  // nothing.
  EXPECT_EQ(log.find("ImageProcess Stage 0 : Color 24 to Gray 8"), std::string::npos);
}

}  // namespace
}  // namespace pw::engine
