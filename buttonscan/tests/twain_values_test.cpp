// TwainFix32 arithmetic, unit conversion, range expansion and containers as the session reads them.
#include <gtest/gtest.h>

#include <limits>

#include "container_reader.h"
#include "scripted_source.h"
#include "session_result.h"
#include "twain_fix32.h"
#include "unit_conversion.h"

namespace pw::qppw5150 {
namespace {

using namespace twain;
using testing::Bytes;
using F = TwainFix32;

// Fixed takes a raw 16.16 value and Plain takes a whole number. Each case checks both integer
// conversions and the whole/fraction split.
TEST(TwainFix32Test, Conversions) {
  struct Case {
    F value;
    std::int32_t int32;
    std::int16_t int16;
    std::int16_t whole;
    std::uint16_t frac;
  };
  // ToInt32 rounds halves toward plus infinity: -0x18000 + 0x8000 is -0x10000, giving -1. ToFix32
  // instead floors the whole part and keeps a positive fraction, so -1.5 becomes Whole -2 and Frac
  // 0x8000. Plain(0x123456789) keeps its low 32 bits, 0x23456789, and its low 16 bits for int16.
  // For 0x7FFFFFFF, rounding carries to 32768, which no longer fits int16 and so appears as
  // -32768.
  const Case cases[] = {
      {F::Fixed(0x18000), 2, 2, 1, 0x8000},           // 1.5 rounds up
      {F::Fixed(0x17FFF), 1, 1, 1, 0x7FFF},
      {F::Fixed(-0x18000), -1, -1, -2, 0x8000},       // -1.5
      {F::Plain(300), 300, 300, 300, 0},
      {F::Plain(0x123456789), 0x23456789, 0x6789, 0x6789, 0},
      {F::Fixed(0x7FFFFFFF), 32768, -32768, 0x7FFF, 0xFFFF},  // the carry into the high half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value);
    EXPECT_EQ(c.value.ToInt32(), c.int32);
    EXPECT_EQ(c.value.ToInt16(), c.int16);
    EXPECT_EQ(c.value.ToFix32().Whole, c.whole);
    EXPECT_EQ(c.value.ToFix32().Frac, c.frac);
  }
  // FromFix32 reverses the split: -2 + 0x8000/65536 is -1.5.
  EXPECT_EQ(F::FromFix32({-2, 0x8000}), F::Fixed(-0x18000));
}

TEST(TwainFix32Test, Operators) {
  struct Case {
    F result;
    F expected;
  };
  // Mixing Plain and Fixed yields fixed results: 2.0 × 1.5 is 3.0, and 3 ÷ 2.0 is 1.5. A Plain
  // quotient truncates toward zero, so -7/2 gives -3, and dividing by zero gives Plain(0) instead
  // of trapping.
  const Case cases[] = {
      {F::Fixed(0x10000) + F::Plain(2), F::Fixed(0x30000)},
      {F::Plain(5) - F::Plain(7), F::Plain(-2)},
      {F::Fixed(0x20000) * F::Fixed(0x18000), F::Fixed(0x30000)},
      {F::Fixed(0x20000) * F::Plain(3), F::Fixed(0x60000)},
      {F::Fixed(0x30000) / F::Fixed(0x20000), F::Fixed(0x18000)},
      {F::Plain(3) / F::Fixed(0x20000), F::Fixed(0x18000)},
      {F::Fixed(0x30000) / F::Plain(2), F::Fixed(0x18000)},
      {F::Plain(-7) / F::Plain(2), F::Plain(-3)},
      {F::Plain(7) / F::Plain(0), F::Plain(0)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].result, cases[i].expected) << i;
  // Fixed(2) is the raw 2, i.e. 2/65536, far below 3.
  EXPECT_TRUE(F::Plain(3) > F::Fixed(2));  // values only
}

TEST(UnitConversionTest, LengthsAndResolutions) {
  // 300 dpi set in centimetres: 118.11 dots per centimetre.
  const TW_FIX32 dpcm = ConvertSet(ICAP_XRESOLUTION, F::Plain(300), TWUN_CENTIMETERS).ToFix32();
  // 300 / 2.54 is 118.110236. Its fraction, 0.110236 × 65536, is about 7224.45, which appears as
  // 7224.
  EXPECT_EQ(dpcm.Whole, 118);
  EXPECT_EQ(dpcm.Frac, 7224);
  // 215.9 mm read as inches.
  const F inches = ConvertRead(ICAP_PHYSICALWIDTH, F::FromFix32({215, 58982}), TWUN_MILLIMETERS);
  // The raw value 215×65536 + 58982 = 14149222, divided by 25.4, is 557055.98. The expected
  // 557055, one below 8.5 inches (557056), shows the result is cut down rather than rounded.
  EXPECT_EQ(inches, F::Fixed(557055));
  // Two inches up to points is 144, at 72 points per inch. 72 points down gives 1.0 inch as fixed
  // 65536. Pixels convert down to 0. A non-length capability such as brightness passes through
  // unchanged.
  EXPECT_EQ(ConvertUp(F::Plain(2), TWUN_POINTS), F::Plain(144));
  EXPECT_EQ(ConvertDown(F::Plain(72), TWUN_POINTS), F::Fixed(65536));
  EXPECT_EQ(ConvertDown(F::Plain(5), TWUN_PIXELS), F::Plain(0));
  EXPECT_EQ(ConvertRead(ICAP_BRIGHTNESS, F::Plain(5), TWUN_CENTIMETERS), F::Plain(5));
}

TEST(RangeExpansionTest, SnapsToTheGridThroughTheCurrentValue) {
  std::vector<F> list;
  // lower = 300 − (250/100 truncated to 2)×100 = 100, and upper = 300 + 3×100 = 600. The minimum
  // 50 is off the grid through 300, so it is dropped.
  ASSERT_EQ(ExpandRange(F::Plain(50), F::Plain(600), F::Plain(100), F::Plain(300), &list), 0u);
  EXPECT_EQ(list, (std::vector<F>{F::Plain(100), F::Plain(200), F::Plain(300), F::Plain(400), F::Plain(500),
                                  F::Plain(600)}));
  list.clear();
  // A zero step is refused, and so is a current value of 11 above the maximum of 10.
  EXPECT_EQ(ExpandRange(F::Plain(0), F::Plain(10), F::Plain(0), F::Plain(5), &list), kResultBadValue);
  EXPECT_EQ(ExpandRange(F::Plain(0), F::Plain(10), F::Plain(1), F::Plain(11), &list), kResultBadValue);
  // Far more values than any source offers: answered as a list that cannot grow.
  EXPECT_EQ(ExpandRange(F::Plain(0), F::Plain(100000), F::Plain(1), F::Plain(0), &list), kResultLowMemory);
  EXPECT_TRUE(list.empty());
  // Exactly 65536 values still fit.
  EXPECT_EQ(ExpandRange(F::Plain(1), F::Plain(65536), F::Plain(1), F::Plain(1), &list), 0u);
  EXPECT_EQ(list.size(), 65536u);
}

// Truncates a copy of a block, to simulate a source handing back fewer bytes than the container
// needs.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(ContainerReaderTest, CurrentValueAndListsAgainstTheBlockSize) {
  // The second u16 of one_int16 is padding after the item. one_fix is 8 + 32768/65536 = 8.5, which
  // is raw 0x88000.
  const std::vector<std::uint8_t> one_int16 = Bytes().u16(TWTY_INT16).u16(0xFFFE).u16(0);
  const std::vector<std::uint8_t> one_fix = Bytes().u16(TWTY_FIX32).fix(8, 32768);
  const std::vector<std::uint8_t> array3 = Bytes().u16(TWTY_UINT16).u32(3).u16(7).u16(8).u16(9);
  // The enumeration holds three UINT8 items with CurrentIndex 2, so its current value is the third
  // item, 6.
  const std::vector<std::uint8_t> enum3 = Bytes().u16(TWTY_UINT8).u32(3).u32(2).u32(0).raw(1, 4).raw(1, 5).raw(1, 6);
  const std::vector<std::uint8_t> enum_bad_index = Bytes().u16(TWTY_UINT8).u32(3).u32(3).u32(0).raw(3, 1);
  const std::vector<std::uint8_t> array_empty = Bytes().u16(TWTY_UINT16).u32(0);
  const std::vector<std::uint8_t> array_huge = Bytes().u16(TWTY_UINT16).u32(0xFFFFFFFF);
  // Claims 1000 items but holds one; the current value reads the single present item, while the
  // list is refused.
  const std::vector<std::uint8_t> array_lies = Bytes().u16(TWTY_UINT16).u32(1000).u16(1);
  const std::vector<std::uint8_t> one_bad_type = Bytes().u16(TWTY_FRAME).u32(0);
  const std::vector<std::uint8_t> bool_true = Bytes().u16(TWTY_BOOL).u16(5).u16(0);
  const std::vector<std::uint8_t> range = Bytes().u16(TWTY_INT32).u32(50).u32(600).u32(100).u32(300).u32(300);
  struct Case {
    const char* name;
    std::uint16_t con_type;
    std::vector<std::uint8_t> block;
    std::uint32_t current_result;
    std::int64_t current;
    std::uint32_t list_result;
    std::size_t list_size;
  };
  const Case cases[] = {
      {"one INT16 sign-extends", TWON_ONEVALUE, one_int16, 0, -2, 0, 1},
      {"one FIX32 is fixed", TWON_ONEVALUE, one_fix, 0, 0x88000, 0, 1},
      {"one value cut short", TWON_ONEVALUE, Cut(one_int16, 4), kResultBadValue, 0, kResultBadValue, 0},
      {"bool is 0 or 1", TWON_ONEVALUE, bool_true, 0, 1, 0, 1},
      {"array: first element", TWON_ARRAY, array3, 0, 7, 0, 3},
      {"array whose items run past the block", TWON_ARRAY, Cut(array3, 10), 0, 7, kResultBadValue, 0},
      {"array claiming more items than the block holds", TWON_ARRAY, array_lies, 0, 1, kResultBadValue, 0},
      {"empty array", TWON_ARRAY, array_empty, kResultBadValue, 0, kResultBadValue, 0},
      {"array of 0xFFFFFFFF items", TWON_ARRAY, array_huge, kResultBadValue, 0, kResultLowMemory, 0},
      {"enumeration: element at CurrentIndex", TWON_ENUMERATION, enum3, 0, 6, 0, 3},
      {"enumeration index past its items", TWON_ENUMERATION, enum_bad_index, kResultBadValue, 0, 0, 3},
      {"enumeration header cut", TWON_ENUMERATION, Cut(enum3, 12), kResultBadValue, 0, kResultBadValue, 0},
      {"range current and expansion", TWON_RANGE, range, 0, 300, 0, 6},
      {"range cut short", TWON_RANGE, Cut(range, 20), kResultBadValue, 0, kResultBadValue, 0},
      {"unknown item type", TWON_ONEVALUE, one_bad_type, kResultBadValue, 0, kResultBadValue, 0},
      {"unknown container", 0x77, one_int16, kResultBadValue, 0, kResultBadValue, 0},
      {"no item type at all", TWON_ONEVALUE, {1}, kResultBadValue, 0, kResultBadValue, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContainerBlock block{c.block.data(), c.block.size()};
    F value;
    std::uint16_t type = 0;
    EXPECT_EQ(ReadCurrentValue(c.con_type, block, &value, &type), c.current_result);
    // The value is checked only on success, because failing paths leave it unset.
    if (c.current_result == 0) {
      EXPECT_EQ(value.value, c.current);
    }
    std::vector<F> list;
    EXPECT_EQ(ReadValueList(c.con_type, block, &list, &type), c.list_result);
    EXPECT_EQ(list.size(), c.list_size);
  }
}

TEST(ContainerReaderTest, StringsAreCutAtTheirTypeAndTheBlock) {
  std::string text;
  std::uint16_t type = 0;
  // Padded to 256 bytes with a terminator after "Flatbed".
  const std::vector<std::uint8_t> flatbed = Bytes().u16(TWTY_STR255).text("Flatbed", 256);
  const std::vector<std::uint8_t> unterminated = Bytes().u16(TWTY_STR32).text(std::string(40, 'x'), 40);
  ASSERT_EQ(ReadOneString(TWON_ONEVALUE, {flatbed.data(), flatbed.size()}, &text, &type), 0u);
  EXPECT_EQ(text, "Flatbed");
  // A 12-byte block leaves 10 text bytes after the 2-byte type, with no terminator among them.
  ASSERT_EQ(ReadOneString(TWON_ONEVALUE, {unterminated.data(), 12}, &text, &type), 0u);
  EXPECT_EQ(text, std::string(10, 'x'));  // no terminator inside the block: cut at its end
  // Without a terminator in 40 bytes, the STR32 limit cuts the text at 32.
  ASSERT_EQ(ReadOneString(TWON_ONEVALUE, {unterminated.data(), unterminated.size()}, &text, &type), 0u);
  EXPECT_EQ(text.size(), 32u);
  // Only a one-value container is read as a single string.
  EXPECT_EQ(ReadOneString(TWON_ARRAY, {flatbed.data(), flatbed.size()}, &text, &type), kResultBadValue);

  // Two STR32 names in an enumeration with CurrentIndex 1, each item laid out 34 bytes apart.
  const std::vector<std::uint8_t> names =
      Bytes().u16(TWTY_STR32).u32(2).u32(1).u32(0).text("Flatbed", 34).text("ADF Duplex", 34);
  std::vector<std::string> list;
  std::int32_t index = -1;
  ASSERT_EQ(ReadStringList(TWON_ENUMERATION, {names.data(), names.size()}, &list, &index, &type), 0u);
  EXPECT_EQ(list, (std::vector<std::string>{"Flatbed", "ADF Duplex"}));
  EXPECT_EQ(index, 1);
  list.clear();
  // One byte short, the second item no longer fits in full and the whole list is refused.
  EXPECT_EQ(ReadStringList(TWON_ENUMERATION, {names.data(), names.size() - 1}, &list, &index, &type),
            kResultBadValue);
}

}  // namespace
}  // namespace pw::qppw5150
