// SetImprinterParameter: the blocks and flags it keeps, the date-format check and the requests it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "pw5150/imprinter.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "tagged_data/endorser_page_settings.h"

namespace pw::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

const ImprinterState& Kept() { return Job().features.imprinter; }

// As the tests' expectations show, byte 0 is set when anything is enabled, followed by the text
// flag, the graphic flag, the date mode and the CheckDateFormat flag.
Bytes Flags() { return Bytes(Kept().ImprinterFlags.begin(), Kept().ImprinterFlags.begin() + 5); }

// Gives the value's bytes as they lie in memory, so an expectation such as {0, 0, 0, 0x12} shows
// the kept parameter is big-endian on any host.
Bytes MemoryOf(std::uint32_t value) {
  Bytes b(4);
  std::memcpy(b.data(), &value, 4);
  return b;
}

// A zeroed record whose dwSize covers all of it, so every field is read unless a test shrinks
// dwSize.
pw5150::ImprinterParameter Record() {
  pw5150::ImprinterParameter p{};
  p.dwSize = sizeof p;
  return p;
}

// Two bytes per character, so a text line length of 3 copies 6 bytes.
const std::uint8_t kText[] = {'A', 0, 'B', 0, 'C', 0, 'D', 0};
const std::uint8_t kGraphic[] = {9, 8, 7, 6, 5};
const std::uint8_t kDate[] = {'2', 0, '6', 0};

TEST(Imprinter, TextAndDateBlocks) {
  auto p = Record();
  p.TextEnable = 1;
  p.TextParam0 = 0x12;
  p.TextHeader = 0x55;
  p.TextLineCodes[0] = 3, p.TextLineLengths[0] = 2;
  p.TextLineCodes[9] = 4, p.TextLineLengths[9] = 1;
  p.TextParam1 = 0x01020304;
  p.TextParam2 = 0x0A0B0C0D;
  p.DateMode = 4;
  p.DateHeader = 0x66;
  p.DateLineCodes[5] = 7, p.DateLineLengths[5] = 2;
  p.DateParam = 0xAABBCCDD;
  ASSERT_EQ(SetImprinterParameter(&p, kText, nullptr, kDate), 1);

  EXPECT_EQ(Flags(), (Bytes{1, 1, 0, 4, 0}));
  Bytes text(22 + 6, 0);
  text[0] = 0x55, text[2] = 3, text[3] = 2, text[20] = 4, text[21] = 1;
  std::memcpy(&text[22], kText, 6);
  EXPECT_EQ(Kept().text_block, text);
  Bytes date(14 + 4, 0);
  date[0] = 0x66, date[12] = 7, date[13] = 2;
  std::memcpy(&date[14], kDate, 4);
  EXPECT_EQ(Kept().date_block, date);
  EXPECT_TRUE(Kept().graphic_block.empty());
  EXPECT_EQ(MemoryOf(Kept().TextParam0), (Bytes{0, 0, 0, 0x12}));
  EXPECT_EQ(MemoryOf(Kept().TextParam1), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(MemoryOf(Kept().TextParam2), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_EQ(MemoryOf(Kept().DateParam), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
}

TEST(Imprinter, GraphicAloneAndDateWithoutItsCharacters) {
  auto p = Record();
  p.GraphicEnable = 1;
  p.GraphicSize = sizeof kGraphic;
  p.GraphicParam = 0x00000102;
  ASSERT_EQ(SetImprinterParameter(&p, nullptr, kGraphic, nullptr), 1);
  EXPECT_EQ(Flags(), (Bytes{1, 0, 1, 0, 0}));
  EXPECT_EQ(Kept().graphic_block, Bytes(std::begin(kGraphic), std::end(kGraphic)));
  EXPECT_EQ(MemoryOf(Kept().GraphicParam), (Bytes{0, 0, 1, 2}));
  EXPECT_TRUE(Kept().text_block.empty());

  // A date without texts still carries the text block; no date characters, no date block.
  p = Record();
  p.DateMode = 1;
  p.TextHeader = 0x21;
  ASSERT_EQ(SetImprinterParameter(&p, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Flags(), (Bytes{1, 0, 0, 1, 0}));
  // Only the 22-byte head is kept, since no text line has a length and no characters were given.
  EXPECT_EQ(Kept().text_block.size(), 22u);
  EXPECT_EQ(Kept().text_block[0], 0x21);
  EXPECT_TRUE(Kept().graphic_block.empty());
  EXPECT_TRUE(Kept().date_block.empty());
  // The graphic parameter from the call before is not kept either.
  EXPECT_EQ(Kept().GraphicParam, 0u);
}

TEST(Imprinter, NothingEnabledClearsTheImprint) {
  auto p = Record();
  p.TextEnable = 1;
  ASSERT_EQ(SetImprinterParameter(&p, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(Flags()[0], 1);
  p.TextEnable = 0;
  p.TextParam1 = 5;
  ASSERT_EQ(SetImprinterParameter(&p, nullptr, nullptr, nullptr), 1);
  // With nothing enabled, the flags, the blocks and the parameters are all cleared, even the
  // TextParam1 of 5 passed along.
  EXPECT_EQ(Flags(), (Bytes{0, 0, 0, 0, 0}));
  EXPECT_TRUE(Kept().text_block.empty());
  EXPECT_EQ(Kept().TextParam1, 0u);
}

TEST(Imprinter, OnlyDwSizeBytesOfTheRecordCount) {
  auto p = Record();
  p.TextEnable = 1;
  p.GraphicEnable = 1;
  p.DateMode = 3;
  p.dwSize = 5;  // TextEnable is the last byte read
  ASSERT_EQ(SetImprinterParameter(&p, nullptr, nullptr, nullptr), 1);
  // GraphicEnable and DateMode lie beyond the first five bytes, so they read as zero.
  EXPECT_EQ(Flags(), (Bytes{1, 1, 0, 0, 0}));
  p.dwSize = 1000;  // no more than the 64 bytes of the record are read
  p.DateMode = 0;
  ASSERT_EQ(SetImprinterParameter(&p, nullptr, nullptr, nullptr), 1);
  // Now GraphicEnable is read, and DateMode is 0 anyway.
  EXPECT_EQ(Flags(), (Bytes{1, 1, 1, 0, 0}));
}

TEST(Imprinter, MissingPointersChangeNothing) {
  auto good = Record();
  good.TextEnable = 1;
  good.TextLineLengths[0] = 4;
  ASSERT_EQ(SetImprinterParameter(&good, kText, nullptr, nullptr), 1);
  const Bytes text = Kept().text_block;

  auto graphic = Record();
  graphic.GraphicEnable = 1;
  graphic.GraphicSize = 3;
  auto dated = Record();
  dated.DateMode = 2;
  dated.TextLineLengths[4] = 1;
  struct Case {
    const char* name;
    const pw5150::ImprinterParameter* record;
    const void* text;
    const void* graphic;
  };
  // Every case passes kDate. The date case has a text line length but no text pointer, with texts
  // not enabled, and it is still refused.
  const Case cases[] = {
      {"no record", nullptr, kText, kGraphic},
      {"texts without characters", &good, nullptr, kGraphic},
      {"a graphic without bytes", &graphic, kText, nullptr},
      {"a date with text lines but no characters", &dated, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    ClearStatusPairs();
    EXPECT_EQ(SetImprinterParameter(c.record, c.text, c.graphic, kDate), 0) << c.name;
    EXPECT_EQ(LastStatus(), 151u) << c.name;
    EXPECT_EQ(LastError(), 2005u) << c.name;
    // These refusals leave the flags and the text block from the good call before them.
    EXPECT_EQ(Flags(), (Bytes{1, 1, 0, 0, 0})) << c.name;
    EXPECT_EQ(Kept().text_block, text) << c.name;
  }
  // An empty graphic needs no pointer.
  graphic.GraphicSize = 0;
  EXPECT_EQ(SetImprinterParameter(&graphic, nullptr, nullptr, nullptr), 1);
}

TEST(Imprinter, DateModeAgainstTheImprintersFormats) {
  struct Case {
    const char* name;
    std::initializer_list<std::uint8_t> formats;
    std::uint8_t date_mode;
    bool text;
    bool graphic;
    bool accepted;
  };
  // As the cases show, a format byte's high nibble picks the slot, and its low bits add
  // conditions: 0x01 refuses an enabled graphic, 0x02 refuses enabled texts and 0x08 refuses a
  // date mode of 0. Bytes whose slot lies beyond the eight are passed over.
  const Case cases[] = {
      {"slot 0 refuses mode 2", {0x00}, 2, false, false, false},
      {"slot 0 takes mode 1", {0x00}, 1, false, false, true},
      {"slot 1 takes mode 2", {0x10}, 2, false, false, true},
      {"slot 2 refuses mode 5", {0x20}, 5, false, false, false},
      {"mode 6 passes every slot", {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}, 6, false, false, true},
      {"slots 6 and 7 take any mode", {0x60, 0x70}, 5, false, false, true},
      {"a graphic entry without a graphic", {0x01}, 2, false, false, true},
      {"a graphic entry with one", {0x01}, 2, false, true, false},
      {"a text entry without texts", {0x02}, 2, false, false, true},
      {"a text entry with texts", {0x02}, 2, true, false, false},
      {"no date where bit 3 wants one", {0x08}, 0, true, false, false},
      {"no date where none is wanted", {0x00, 0x10}, 0, true, false, true},
      {"slot beyond the eight", {0x80, 0xF0}, 2, false, false, true},
  };
  for (const Case& c : cases) {
    const Bytes formats(c.formats);
    // Replaces the formats the check consults with this case's bytes.
    ASSERT_TRUE(tagged_data::KeepEndorserPageSettings(formats));
    auto p = Record();
    p.DateMode = c.date_mode;
    p.TextEnable = c.text;
    p.GraphicEnable = c.graphic;
    p.CheckDateFormat = 1;
    ClearStatusPairs();
    EXPECT_EQ(SetImprinterParameter(&p, nullptr, nullptr, nullptr), c.accepted ? 1 : 0) << c.name;
    if (c.accepted) {
      EXPECT_EQ(Flags()[0], 1) << c.name;
      EXPECT_EQ(Flags()[4], 1) << c.name;
    } else {
      // A format refusal leaves every flag zero even right after an accepted case, unlike the
      // pointer refusals, which keep what was stored.
      EXPECT_EQ(Flags(), (Bytes{0, 0, 0, 0, 0})) << c.name;
      EXPECT_EQ(LastError(), 2005u) << c.name;
    }
  }
  // Without CheckDateFormat the formats are not consulted.
  ASSERT_TRUE(tagged_data::KeepEndorserPageSettings(Bytes{0x00}));
  auto p = Record();
  p.DateMode = 2;
  EXPECT_EQ(SetImprinterParameter(&p, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Flags(), (Bytes{1, 0, 0, 2, 0}));
}

}  // namespace
}  // namespace pw::engine
