// GeneralOperation reads: answers from INQUIRY, kept stores and the device, bounded by the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_session/engine_state.h"
#include "pw5150/general_operation.h"
#include "support/opened_engine_fixture.h"
#include "tagged_data/skew_queue.h"

namespace pw::engine {
namespace {

using testing::OpenedEngineTest;
using GeneralReadTest = OpenedEngineTest;

// The export has the type callers bind it by, calling convention included.
[[maybe_unused]] constexpr pw5150::GeneralOperationFn kGeneralOperation = &GeneralOperation;

constexpr std::uint8_t kCanary = 0xCC;

// Reads into a buffer of count elements followed by canary bytes that must survive.
std::vector<std::uint8_t> Read(std::uint16_t tag, std::uint32_t type, std::uint16_t count, std::size_t size) {
  std::vector<std::uint8_t> buffer(size + 8, kCanary);
  EXPECT_EQ(GeneralOperation(pw5150::kGeneralRead, tag, type, count, buffer.data()), 1);
  for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kCanary) << "tag " << tag << " wrote past";
  buffer.resize(size);
  return buffer;
}

void SetInquiry(std::size_t at, const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes) Engine().inquiry[at++] = b;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

TEST_F(GeneralReadTest, AnswersFromInquiry) {
  struct Case {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> inquiry;
    std::uint16_t tag;
    std::uint32_t type;
    std::uint16_t count;
    std::vector<std::uint8_t> expected;  // the whole buffer of count elements
  };
  const Case cases[] = {
      {"ADF alignment: bits 5..6 of byte 156", 156, {0x6C}, 21, 6, 1, Bytes({3})},
      {"count 0 writes nothing", 156, {0x6C}, 21, 6, 0, Bytes({})},
      {"tag 1 from its word", 138, {0x01, 0x2C}, 1, 7, 1, Bytes({0x2C, 0x01})},
      {"tag 2: 120 by byte 94 bit 2", 94, {0x04}, 2, 7, 1, Bytes({120, 0})},
      {"tag 1 without a word: as tag 2", 138, {0x00, 0x00}, 1, 7, 1, Bytes({120, 0})},
      {"tag 6: byte 128 bit 4 clear", 128, {0x08}, 6, 7, 1, Bytes({0, 0})},
      {"tag 8: byte 128 bit 4 set", 128, {0x18}, 8, 7, 1, Bytes({120, 0})},
      {"tag 7 from its word", 136, {0x00, 0x50}, 7, 7, 1, Bytes({0x50, 0})},
      {"a word into a 4-byte element", 144, {0x12, 0x34}, 13, 8, 1, Bytes({0x34, 0x12, 0, 0})},
      {"a word cut to a 1-byte buffer", 144, {0x12, 0x34}, 13, 6, 1, Bytes({0x34})},
      {"bits 2..5 of byte 155", 155, {0xBC}, 24, 6, 1, Bytes({0x0F})},
      {"bit 7 of byte 155", 155, {0xBC}, 26, 6, 1, Bytes({1})},
      {"bit 7 of byte 158", 158, {0x7F}, 40, 6, 1, Bytes({0})},
      {"a data type without elements", 156, {0x6C}, 21, 0, 5, Bytes({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetInquiry(c.at, c.inquiry);
    EXPECT_EQ(Read(c.tag, c.type, c.count, c.expected.size()), c.expected);
  }
}

TEST_F(GeneralReadTest, ProductNameIsTrimmedAndBounded) {
  std::memcpy(Engine().inquiry.data() + 16, "AB              ", 16);
  EXPECT_EQ(Read(10, 6, 16, 16), Bytes({'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Read(10, 6, 1, 1), Bytes({'A'}));
  std::memcpy(Engine().inquiry.data() + 16, "ABCDEFGHIJKLMNOP", 16);
  const std::vector<std::uint8_t> name = Read(10, 6, 20, 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data())), "ABCDEFGHIJKLMNO");
  std::memcpy(Engine().inquiry.data() + 16, "                ", 16);
  EXPECT_EQ(Read(10, 6, 4, 4), Bytes({0, 0, 0, 0}));
}

TEST_F(GeneralReadTest, HardMaximumLengthFromInquiryOrTheDevice) {
  // The simulated feeder: 14 inches ordinarily, 20 at most.
  std::uint32_t length = 0;
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralRead, pw5150::kTagAdfHardMaxLength, pw5150::kDataTypeDword, 1, &length),
            1);
  EXPECT_EQ(length, 6000u);

  // No ordinary limit: the device's tagged value, in host order like the INQUIRY answer.
  std::uint32_t device_value = 7000;
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralSend, 11, pw5150::kDataTypeDword, 1, &device_value), 1);
  SetInquiry(87, {0xFF, 0xFF});
  length = 0;
  GeneralOperation(pw5150::kGeneralRead, 11, pw5150::kDataTypeDword, 1, &length);
  EXPECT_EQ(length, 7000u);

  Engine().inquiry[128] &= ~0x08;  // no tagged transfers: four zero bytes
  length = 1;
  GeneralOperation(pw5150::kGeneralRead, 11, pw5150::kDataTypeDword, 1, &length);
  EXPECT_EQ(length, 0u);
}

TEST_F(GeneralReadTest, JpegTablesAndMicrByte) {
  std::vector<std::uint8_t> values = Read(0x4004, 2, 256, 256);
  EXPECT_EQ(values[0], 0x01);
  EXPECT_EQ(values[3], 0x00);
  EXPECT_EQ(values[161], 0xFA);
  EXPECT_EQ(values[162], 0);
  EXPECT_EQ(Read(0x4001, 2, 64, 64)[0], 16);
  EXPECT_EQ(Read(0x4002, 2, 64, 64)[63], 99);

  // A value table is as long as its own counts say.
  std::uint8_t counts[16] = {0, 2, 3};
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralSend, 0x4007, 2, 16, counts), 1);
  values = Read(0x4008, 2, 256, 256);
  EXPECT_EQ(values[4], 0x11);  // the fifth Annex K value stays
  EXPECT_EQ(values[5], 0);

  // Counts beyond the room for values: no more than the room is read or written.
  std::uint8_t huge[16];
  std::memset(huge, 0xFF, sizeof huge);
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralSend, 0x4009, 2, 16, huge), 1);
  std::vector<std::uint8_t> many(300, 0x42);
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralSend, 0x400A, 2, 300, many.data()), 1);
  values = Read(0x400A, 2, 300, 300);
  EXPECT_EQ(values[255], 0x42);
  EXPECT_EQ(values[256], 0);

  std::uint8_t on = 1;
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralSend, 0x400B, 2, 1, &on), 1);
  EXPECT_EQ(Read(0x400B, 2, 1, 1), Bytes({1}));
}

TEST_F(GeneralReadTest, SkewAnglesLeaveTheQueueInOrder) {
  tagged_data::KeptSkewQueue().Reset();
  EXPECT_EQ(Read(50, 3, 1, 2), Bytes({0xFF, 0xFF}));
  tagged_data::KeptSkewQueue().Push({0x00, 0x23});
  tagged_data::KeptSkewQueue().Push({0x00, 0x05});
  EXPECT_EQ(Read(50, 6, 2, 2), Bytes({0x00, 0x23}));
  EXPECT_EQ(Read(50, 6, 2, 2), Bytes({0x00, 0x05}));
  EXPECT_EQ(Read(50, 6, 2, 2), Bytes({0xFF, 0xFF}));
}

TEST_F(GeneralReadTest, DeviceValuesAndTheirAbsence) {
  std::uint8_t sensor = 0x5A;
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralSend, 0x400D, 2, 1, &sensor), 1);
  EXPECT_EQ(Read(25, 2, 1, 1), Bytes({0x5A}));
  // The simulated scanner has no values of data type 0x50/0x51.
  EXPECT_EQ(Read(54, 7, 1, 2), Bytes({0, 0}));
  Engine().inquiry[159] |= 0x02;
  EXPECT_EQ(Read(54, 7, 1, 2), Bytes({0, 0}));  // the device refuses: 0
  EXPECT_EQ(Read(55, 2, 6, 6), Bytes({0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace pw::engine
