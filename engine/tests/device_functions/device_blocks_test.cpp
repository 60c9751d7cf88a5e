// The blocks the device functions build: date and time, shading command, shading offset.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "device_functions/date_time_block.h"
#include "device_functions/shading_blocks.h"

namespace pw::engine::device_functions {
namespace {

TEST(DateTimeBlock, YearBigEndianThenOneByteEach) {
  platform::SystemTime time{};
  time.wYear = 2016;
  time.wMonth = 1;
  time.wDay = 2;
  time.wHour = 3;
  time.wMinute = 4;
  time.wSecond = 5;
  EXPECT_EQ(BuildDateTimeBlock(time), (DateTimeBlock{0x00, 0x00, 0x07, 0xE0, 1, 2, 3, 4, 5}));
}

TEST(ShadingOffset, SignAndMagnitudeIn24Bits) {
  struct Case {
    std::int32_t offset;
    ShadingOffsetBlock expected;
  };
  const Case cases[] = {
      {0, {0, 0, 0x00, 0x00, 0x00, 0, 0, 0}},
      {-5, {0, 0, 0x80, 0x00, 0x05, 0, 0, 0}},
      {5, {0, 0, 0x00, 0x00, 0x05, 0, 0, 0}},
      {0x123456, {0, 0, 0x12, 0x34, 0x56, 0, 0, 0}},
      {-0x7FFFFF, {0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0}},
      // Magnitudes past 23 bits keep their low bits; the most negative number has one too.
      {INT32_MIN, {0, 0, 0x80, 0x00, 0x00, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildShadingOffset(c.offset), c.expected) << c.offset;
}

TEST(ShadingCommand, FieldsFromTheControlBlock) {
  pw5150::RawDataControl control{};
  control.Control = 0xAABB1234;  // only the low 16 bits travel in bytes 0..1
  const std::uint8_t field4[4] = {0x41, 0x42, 0x43, 0x44};
  std::memcpy(control.Field4, field4, 4);
  control.Byte16 = 4;

  struct Case {
    std::uint8_t byte17;
    std::uint8_t expected_byte11;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 5}, Case{2, 1}, Case{9, 1}}) {
    control.Byte17 = c.byte17;
    const RawDataCommand block = BuildShadingCommand(control, 7);
    std::uint16_t word = 0;
    std::memcpy(&word, block.data(), 2);
    EXPECT_EQ(word, 0x1234);  // host order; the sender turns it
    EXPECT_EQ(block[2], 0xBB);
    EXPECT_EQ(block[3], 0xAA);
    EXPECT_EQ(std::memcmp(block.data() + 4, field4, 4), 0);
    EXPECT_EQ(block[8], 4);
    EXPECT_EQ(block[9], 7);
    EXPECT_EQ(block[10], 1);
    EXPECT_EQ(block[11], c.expected_byte11) << int{c.byte17};
    for (std::size_t i = 12; i < 16; ++i) EXPECT_EQ(block[i], 0);
  }
}

}  // namespace
}  // namespace pw::engine::device_functions
