// The intelligent-multifeed exports against the simulated scanner: byte order, the caller's buffer and failures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "pw5150/multifeed.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"
#include "transport/data_types.h"

namespace pw::engine {
namespace {

using IntelligentMultifeedTest = testing::OpenedEngineTest;

using Buffer = std::array<std::uint8_t, 8>;

// The first four bytes hold the value in host order and the last four are fixed markers, so a test
// can tell the swapped field apart from the bytes left as they are.
Buffer WithFirstValue(std::uint32_t value) {
  Buffer b = {0, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4};
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}

std::uint32_t FirstValue(const Buffer& b) {
  std::uint32_t value = 0;
  std::memcpy(&value, b.data(), sizeof value);
  return value;
}

// A refusal the simulated scanner answers with for the given opcode and data type.
simscanner::CommandFault Refuse(std::uint8_t opcode, std::uint8_t type) {
  simscanner::CommandFault fault;
  fault.opcode = opcode;
  fault.data_type = type;
  fault.sense_key = 4;
  fault.asc = 0x4400;
  return fault;
}

// The recorder holds the bytes as they went over the wire, so the byte order can be checked on
// both sides of the call.
TEST_F(IntelligentMultifeedTest, DataTravelsBigEndianAndTheCallersBufferStays) {
  Buffer read{};
  ASSERT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataRead, 8, read.data()), 1);
  EXPECT_EQ(FirstValue(read), 8u);  // the unit's initial record announces 8 bytes

  const Buffer given = WithFirstValue(0x10);
  Buffer data = given;
  ASSERT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataWrite, 8, data.data()), 1);
  // The write swaps a copy, and the caller's buffer still holds the host-order value.
  EXPECT_EQ(data, given);
  Buffer wire{};
  ASSERT_TRUE(recorder().Read(wire.data(), 8, data_type::kIntelligentMultifeed, 0));
  // On the wire, the first four bytes are big-endian, so 0x10 becomes 0, 0, 0, 0x10, and the
  // marker bytes pass unchanged.
  EXPECT_EQ(wire, (Buffer{0, 0, 0, 0x10, 0xA1, 0xA2, 0xA3, 0xA4}));

  read.fill(0xEE);
  ASSERT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataRead, 8, read.data()), 1);
  // Reading swaps back, so the caller sees exactly what it wrote.
  EXPECT_EQ(read, given);
  EXPECT_EQ(LastError(), 0u);
}

TEST_F(IntelligentMultifeedTest, AnnouncedSizesOfFourOrLessReadAsEmpty) {
  struct Case {
    std::uint32_t announced;
    std::uint32_t reported;
  };
  // Announcing 3 or 4 reads back 0, while 5 and 0x01000000 come back as written.
  for (const Case c : {Case{3, 0}, Case{4, 0}, Case{5, 5}, Case{0x01000000, 0x01000000}}) {
    Buffer data = WithFirstValue(c.announced);
    ASSERT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataWrite, 8, data.data()), 1);
    Buffer read{};
    ASSERT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataRead, 8, read.data()), 1);
    EXPECT_EQ(FirstValue(read), c.reported) << c.announced;
  }
}

TEST_F(IntelligentMultifeedTest, ShortDataIsNotSwapped) {
  std::uint8_t two[2] = {0x12, 0x34};
  // Two bytes are fewer than the four-byte field, so neither direction swaps them.
  ASSERT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataWrite, 2, two), 1);
  Buffer wire{};
  ASSERT_TRUE(recorder().Read(wire.data(), 2, data_type::kIntelligentMultifeed, 0));
  EXPECT_EQ(wire[0], 0x12);
  EXPECT_EQ(wire[1], 0x34);
  std::uint8_t back[2] = {};
  ASSERT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataRead, 2, back), 1);
  EXPECT_EQ(back[0], 0x12);
  EXPECT_EQ(back[1], 0x34);
}

TEST_F(IntelligentMultifeedTest, BadArgumentsAndOtherModes) {
  EXPECT_EQ(ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataRead, 8, nullptr), 0);
  EXPECT_EQ(LastStatus(), 151u);
  EXPECT_EQ(LastError(), 2005u);
  ClearStatusPairs();
  const std::uint32_t commands = Commands();
  Buffer data = WithFirstValue(9);
  // Mode 7 is neither read nor write. The call answers 1, leaves the buffer alone and sends no
  // command, as the unchanged command count shows.
  EXPECT_EQ(ManageIntelligentMultiFeedData(7, 8, data.data()), 1);
  EXPECT_EQ(data, WithFirstValue(9));
  EXPECT_EQ(Commands(), commands);
}

TEST_F(IntelligentMultifeedTest, DeviceRefusalsAnswerOneWithTheStatusPair) {
  // Commands the unit takes leave the pair clear; its table checks type, qualifier and length.
  EXPECT_EQ(ResetIntelligentMultiFeedData(), 1);
  EXPECT_EQ(SaveIntelligentMultiFeedState(), 1);
  EXPECT_EQ(LastError(), 0u);

  struct Case {
    const char* name;
    std::uint8_t opcode;
    std::uint8_t type;
    // Captureless lambdas convert to this plain function pointer.
    int (*call)();
  };
  const Case cases[] = {
      {"reset", 0x2A, data_type::kResetIntelligentMultifeed, [] { return ResetIntelligentMultiFeedData(); }},
      {"save", 0x2A, data_type::kSaveIntelligentMultifeed, [] { return SaveIntelligentMultiFeedState(); }},
      {"read", 0x28, data_type::kIntelligentMultifeed,
       [] {
         Buffer b{};
         return ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataRead, 8, b.data());
       }},
      {"write", 0x2A, data_type::kIntelligentMultifeed,
       [] {
         Buffer b = WithFirstValue(12);
         return ManageIntelligentMultiFeedData(pw5150::kMultiFeedDataWrite, 8, b.data());
       }},
  };
  for (const Case& c : cases) {
    ClearStatusPairs();
    server().InjectFault(Refuse(c.opcode, c.type));
    // A refused command still returns 1; only the status pair reports the failure.
    EXPECT_EQ(c.call(), 1) << c.name;
    EXPECT_NE(LastError(), 0u) << c.name;
    // The device access lock went back.
    ClearStatusPairs();
    EXPECT_EQ(c.call(), 1) << c.name;
    EXPECT_EQ(LastError(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace pw::engine
