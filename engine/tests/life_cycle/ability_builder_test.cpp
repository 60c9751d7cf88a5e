// Building the ability records from INQUIRY bytes: the rules that a table of flags alone would not show.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

#include "life_cycle/ability_builder.h"

namespace pw::engine {
namespace {

using Inquiry = std::array<std::uint8_t, kInquiryCacheSize>;

// Space-fills the field and copies text without its NUL, so a shorter text ends in spaces as
// INQUIRY fields do; text must be no longer than size.
void PutText(Inquiry& inquiry, std::size_t at, const char* text, std::size_t size) {
  std::memset(inquiry.data() + at, ' ', size);
  std::memcpy(inquiry.data() + at, text, std::strlen(text));
}

// Big-endian: 1200 = 0x04B0 is written as 0x04 then 0xB0.
void PutWord(Inquiry& inquiry, std::size_t at, std::uint16_t value) {
  inquiry[at] = static_cast<std::uint8_t>(value >> 8);
  inquiry[at + 1] = static_cast<std::uint8_t>(value);
}

// The lambda holds its own copy of caps, so it stays valid after the argument is gone; accessory
// defaults to 0.
AbilityInputs WithCapabilities(std::set<std::uint32_t> caps, std::uint8_t accessory = 0) {
  AbilityInputs inputs;
  inputs.has_capability = [caps](std::uint32_t n) { return caps.count(n) != 0; };
  inputs.accessory_status = accessory;
  return inputs;
}

// A record between guard bytes, so that a write outside it shows.
#pragma pack(push, 1)
template <typename Record>
struct Guarded {
  // Packed to 1 so no padding lies between the guards and the record; every guard byte is 0xEE
  // before the build.
  std::uint8_t before[16];
  Record record;
  std::uint8_t after[16];
};
#pragma pack(pop)

template <typename Record>
void ExpectGuardsIntact(const Guarded<Record>& g) {
  for (std::uint8_t b : g.before) EXPECT_EQ(b, 0xEE);
  for (std::uint8_t b : g.after) EXPECT_EQ(b, 0xEE);
}

TEST(AbilityBuilder, ZeroInquiryGivesTheBaseFlags) {
  Inquiry inquiry{};
  pw5150::ScannerAbilityEx r;
  BuildScannerAbilityEx(inquiry.data(), WithCapabilities({}), r);
  // Flags that every device gets, plus those of absent features (no transparency
  // unit, no independent resolutions, no threshold selection).
  EXPECT_EQ(+r.ScannerCapability, 0x037D8005u);
  // Unary plus turns each field into a plain number, so a packed or one-byte field prints as a
  // value when a check fails.
  EXPECT_EQ(+r.DriverFunctionSupport, 0x83418BF7u);
  EXPECT_EQ(+r.ScannerCapability2, 0x80000u);
  EXPECT_EQ(+r.DriverFunctionSupport2, 0x80800u);
  EXPECT_EQ(+r.ScannerCapability3, 0u);
  EXPECT_EQ(+r.ImageType, 0x80);
  EXPECT_EQ(+r.ScanMethod, 0);
}

TEST(AbilityBuilder, TextsAreTrimmedWithinTheirFields) {
  struct Case {
    const char* vendor;
    const char* expected_vendor;
  };
  // All spaces trim to empty, trailing spaces go, and an 8-character vendor keeps 7 since its
  // eighth byte holds the NUL.
  const Case cases[] = {{"        ", ""}, {"MARLOWE ", "MARLOWE"}, {"AB      ", "AB"}, {"ABCDEFGH", "ABCDEFG"}};
  for (const Case& c : cases) {
    Inquiry inquiry{};
    PutText(inquiry, 8, c.vendor, 8);
    PutText(inquiry, 16, "PW5150", 16);
    PutText(inquiry, 32, "1.00", 4);
    Guarded<pw5150::ScannerAbilityEx> g;
    // Fills guards and record alike with 0xEE; ExpectGuardsIntact then finds any byte the build
    // wrote outside the record.
    std::memset(&g, 0xEE, sizeof g);
    BuildScannerAbilityEx(inquiry.data(), WithCapabilities({}), g.record);
    EXPECT_STREQ(g.record.Vendor, c.expected_vendor) << c.vendor;
    EXPECT_STREQ(g.record.Model, "PW5150");
    EXPECT_STREQ(g.record.FirmwareVersion, "1.00");
    ExpectGuardsIntact(g);
  }
}

TEST(AbilityBuilder, ResolutionsComeFromWordsOnlyWhenFlagged) {
  Inquiry inquiry{};
  // With byte 39 clear the words at 40 to 46 are ignored and every maximum comes out at 600, as
  // the first three checks expect.
  inquiry[38] = 6;
  PutWord(inquiry, 40, 1200);
  PutWord(inquiry, 42, 600);
  PutWord(inquiry, 44, 300);
  PutWord(inquiry, 46, 150);
  pw5150::ScannerAbilityEx ex;
  pw5150::ScannerAbility shortr;
  BuildScannerAbilityEx(inquiry.data(), WithCapabilities({}), ex);
  BuildScannerAbility(inquiry.data(), WithCapabilities({}), shortr);
  EXPECT_EQ(+ex.MaxGrayXRes, 600);
  EXPECT_EQ(+ex.MaxColorYRes, 600);
  EXPECT_EQ(+shortr.MaxColorXRes, 600);

  // Bit 0x20 of byte 39 switches to the words in order: grey X 1200, grey Y 600, colour X 300,
  // colour Y 150, and the short record takes the colour pair.
  inquiry[39] = 0x20;
  BuildScannerAbilityEx(inquiry.data(), WithCapabilities({}), ex);
  BuildScannerAbility(inquiry.data(), WithCapabilities({}), shortr);
  EXPECT_EQ(+ex.MaxGrayXRes, 1200);
  EXPECT_EQ(+ex.MaxGrayYRes, 600);
  EXPECT_EQ(+ex.MaxColorXRes, 300);
  EXPECT_EQ(+ex.MaxColorYRes, 150);
  EXPECT_EQ(+shortr.MaxColorXRes, 300);
  EXPECT_EQ(+shortr.MaxColorYRes, 150);
}

// The feeder sizes and the "no length limit" bit, with and without the feeder accessory.
TEST(AbilityBuilder, FeederAccessoryRule) {
  struct Case {
    const char* name;
    std::set<std::uint32_t> caps;
    std::uint8_t accessory;
    std::uint8_t sources;  // INQUIRY byte 62
    std::uint16_t scan_method;
    std::uint16_t adf_width, adf_length;
    bool unlimited;  // ScannerCapability 0x400
    bool feeder;     // DriverFunctionSupport 0x08
    std::uint8_t short_sources;
  };
  // Capability 46 makes the accessory count: with it present nothing changes; missing with sources
  // 0xC4 leaves 0x80 only, zero feeder sizes and both bits clear; missing with 0x44, which has no
  // 0x80 bit, keeps the feeder.
  const Case cases[] = {
      {"no accessory rule", {}, 0, 0xC4, 0xC4, 2580, 0xFFFF, true, true, 0xC4},
      {"accessory present", {46}, 1, 0xC4, 0xC4, 2580, 0xFFFF, true, true, 0xC4},
      {"accessory missing, flatbed kept", {46}, 0, 0xC4, 0x80, 0, 0, false, false, 0x80},
      {"accessory missing, feeder only", {46}, 0, 0x44, 0x44, 2580, 0xFFFF, true, true, 0x44},
  };
  for (const Case& c : cases) {
    Inquiry inquiry{};
    inquiry[62] = c.sources;
    // Feeder width 2580 and length 0xFFFF, which come through unchanged wherever the feeder is
    // kept.
    PutWord(inquiry, 85, 2580);
    PutWord(inquiry, 87, 0xFFFF);
    pw5150::ScannerAbilityEx r;
    BuildScannerAbilityEx(inquiry.data(), WithCapabilities(c.caps, c.accessory), r);
    EXPECT_EQ(+r.ScanMethod, c.scan_method) << c.name;
    EXPECT_EQ(+r.ADFMaxWidth, c.adf_width) << c.name;
    EXPECT_EQ(+r.ADFMaxLength, c.adf_length) << c.name;
    EXPECT_EQ((+r.ScannerCapability & 0x400) != 0, c.unlimited) << c.name;
    EXPECT_EQ((+r.DriverFunctionSupport & 0x08) != 0, c.feeder) << c.name;

    pw5150::ScannerAbility s;
    BuildScannerAbility(inquiry.data(), WithCapabilities(c.caps, c.accessory), s);
    EXPECT_EQ(+s.ScanSourceFlags, c.short_sources) << c.name;
    EXPECT_EQ(+s.ADFMaxWidth, c.adf_width) << c.name;
    EXPECT_EQ(+s.ADFMaxLength, c.adf_length) << c.name;
  }
}

TEST(AbilityBuilder, HalftoneRulesFirstMatchWins) {
  struct Case {
    std::set<std::uint32_t> caps;
    std::uint8_t byte91;
    std::uint8_t halftones, diffusions, first_pattern;
  };
  // Rules are tried in order and the first match sets all three outputs: capability 31 beats 57,
  // 39 beats byte 91, and with no rule the device's 3, 6 and 9 stand.
  const Case cases[] = {
      {{}, 0, 3, 6, 9},          // as the device says
      {{31, 57}, 0, 5, 1, 1},    // driver halftoning wins over the rest
      {{57, 58}, 0, 0, 1, 0},
      {{58}, 0, 5, 0, 1},
      {{39}, 7, 3, 1, 9},        // 39 before byte 91
      {{}, 8, 3, 0, 9},
  };
  for (const Case& c : cases) {
    Inquiry inquiry{};
    // Three distinct bytes, so each output shows whether it came from the device or from a rule.
    inquiry[63] = 3;
    inquiry[64] = 6;
    inquiry[65] = 9;
    inquiry[91] = c.byte91;
    pw5150::ScannerAbilityEx r;
    BuildScannerAbilityEx(inquiry.data(), WithCapabilities(c.caps), r);
    EXPECT_EQ(+r.HalftoneNum, c.halftones);
    EXPECT_EQ(+r.ErrorDiffusionNum, c.diffusions);
    EXPECT_EQ(+r.HalftonePatterns[0], c.first_pattern);
  }
}

TEST(AbilityBuilder, DecodedBytes153And154) {
  struct Case {
    std::uint8_t in153, out153, in154, out154;
  };
  // The two halves of a byte add: 0x89 gives 0x08 from 0x80 plus 0x02 from its low half in byte
  // 153, and 0x10 plus 0x02 in byte 154.
  const Case cases[] = {
      {0x00, 0x00, 0x00, 0x00},
      {0x80, 0x08, 0x80, 0x10},  // high field 0
      {0xF0, 0x40, 0x90, 0x20},  // (0x70 >> 1) + 8; high field 1
      {0x0B, 0x04, 0x0A, 0x00},  // (3) + 1; low field 2 gives nothing
      {0x89, 0x0A, 0x89, 0x12},  // both halves
  };
  for (const Case& c : cases) {
    Inquiry inquiry{};
    inquiry[153] = c.in153;
    inquiry[154] = c.in154;
    pw5150::ScannerAbilityEx r;
    BuildScannerAbilityEx(inquiry.data(), WithCapabilities({}), r);
    EXPECT_EQ(+r.InquiryByte153, c.out153) << int(c.in153);
    EXPECT_EQ(+r.InquiryByte154, c.out154) << int(c.in154);
  }
}

TEST(AbilityBuilder, WithdrawnByte53IsClearedInTheWorkCopy) {
  Inquiry inquiry{};
  inquiry[53] = 0x55;
  inquiry[94] = 0x80;
  pw5150::ScannerAbilityEx r;
  BuildScannerAbilityEx(inquiry.data(), WithCapabilities({}), r);
  // The builder writes into the array it is given, so the caller's copy of byte 53 reads 0 after
  // the build.
  EXPECT_EQ(inquiry[53], 0);
}

TEST(AbilityBuilder, FormalNameReplacesTheModel) {
  Inquiry inquiry{};
  PutText(inquiry, 16, "PW5150", 16);
  PutText(inquiry, 32, "1.00", 4);
  const char* formal = "ABCDEFGHIJKLMNOP";  // the whole 16-byte field

  pw5150::ScannerAbilityEx ex;
  BuildScannerAbilityEx(inquiry.data(), WithCapabilities({}), ex);
  // The extended record's Model takes all 16 characters and still ends in a NUL, as EXPECT_STREQ
  // needs.
  ApplyFormalName(formal, ex);
  EXPECT_STREQ(ex.Model, formal);

  pw5150::ScannerAbility s;
  BuildScannerAbility(inquiry.data(), WithCapabilities({}), s);
  EXPECT_STREQ(s.Model, "PW5150 ");  // seven INQUIRY characters as they stand
  ApplyFormalName(formal, s);
  EXPECT_EQ(std::memcmp(s.Model, "ABCDEFGH", 8), 0);  // eight characters, no NUL
  EXPECT_STREQ(s.FirmwareVersion, "1.0");             // the next field is untouched

  // An empty formal name leaves the model as the previous call set it.
  ApplyFormalName("", s);
  EXPECT_EQ(std::memcmp(s.Model, "ABCDEFGH", 8), 0);
}

}  // namespace
}  // namespace pw::engine
