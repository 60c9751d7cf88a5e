// The bytes of every command block and the sense decoding table.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "transport/command_block.h"
#include "transport/sense_decoder.h"

namespace pw::engine {
namespace {

struct BlockCase {
  const char* name;
  CommandBlock block;
  CommandBlock expected;
};

TEST(TransportCommandBlockTest, EveryBuilderSetsOnlyItsBytes) {
  const BlockCase cases[] = {
      {"TEST UNIT READY", MakeTestUnitReady(0x5A), {0x00, 0, 0, 0, 0, 0x5A, 0, 0, 0, 0}},
      {"REQUEST SENSE", MakeRequestSense(22), {0x03, 0, 0, 0, 22, 0, 0, 0, 0, 0}},
      {"MEDIA CHECK", MakeMediaCheck(1, 8), {0x08, 0, 0, 1, 8, 0, 0, 0, 0, 0}},
      {"INQUIRY unit 7", MakeInquiry(7, 160), {0x12, 0xE0, 0, 0, 160, 0, 0, 0, 0, 0}},
      {"INQUIRY unit 1", MakeInquiry(1, 5), {0x12, 0x20, 0, 0, 5, 0, 0, 0, 0, 0}},
      {"RESERVE UNIT", MakeReserveUnit(), {0x16, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"RELEASE UNIT", MakeReleaseUnit(0x81), {0x17, 0, 0, 0, 0, 0x81, 0, 0, 0, 0}},
      {"SCAN first", MakeScan(true, false), {0x1B, 0, 0, 0, 0, 0x80, 0, 0, 0, 0}},
      {"SCAN second", MakeScan(false, true), {0x1B, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}},
      {"SCAN both", MakeScan(true, true), {0x1B, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0}},
      {"SET WINDOW", MakeSetWindow(0x123456), {0x24, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0}},
      {"READ(10)", MakeRead10(0x69, 0x07, 0x0A0D, 0x300000), {0x28, 0, 0x69, 0x07, 0x0A, 0x0D, 0x30, 0, 0, 0}},
      {"READ(10) 24-bit cut", MakeRead10(0x00, 0, 0x0A0D, 0x01ABCDEF), {0x28, 0, 0, 0, 0x0A, 0x0D, 0xAB, 0xCD, 0xEF, 0}},
      {"SEND(10)", MakeSend10(0x8B, 0x0D0A, 128), {0x2A, 0, 0x8B, 0, 0x0D, 0x0A, 0, 0, 0x80, 0}},
      {"OBJECT POSITION", MakeObjectPosition(0xFF), {0x31, 7, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const BlockCase& c : cases) EXPECT_EQ(c.block, c.expected) << c.name;
  EXPECT_EQ(kInquiry96Block, MakeInquiry(0, 96));
  EXPECT_EQ(kReadNvmDataBlock, MakeRead10(0x69, 0, 0x0A0D, 128));
}

std::array<std::uint8_t, 32> Sense(std::uint8_t response, std::uint8_t key, std::uint16_t code,
                                   std::uint8_t byte3 = 0) {
  std::array<std::uint8_t, 32> sense{};
  sense[0] = response;
  sense[2] = key;
  sense[3] = byte3;
  sense[12] = static_cast<std::uint8_t>(code >> 8);
  sense[13] = static_cast<std::uint8_t>(code);
  return sense;
}

// The decodings the simulator cannot produce (response codes, sense byte 3,
// keys without a code); the ASC table itself is run against the simulator.
TEST(TransportSenseDecoderTest, ResponseCodesKeysAndJamPosition) {
  struct Case {
    std::array<std::uint8_t, 32> sense;
    std::uint32_t error;
  } cases[] = {
      {Sense(0x00, 0, 0), 0},            // nothing to report
      {Sense(0x71, 5, 0x2000), 0x71},    // another response code is the error itself
      {Sense(0xF0, 0, 0), 2999},         // the valid bit is ignored; key 0 alone is unknown
      {Sense(0x7F, 1, 0), 0},            // recovered error: no error
      {Sense(0x70, 2, 0), 2009},
      {Sense(0x70, 3, 0), 2004},
      {Sense(0x70, 4, 0), 2004},
      {Sense(0x70, 6, 0), 2004},
      {Sense(0x70, 9, 0), 2004},
      {Sense(0x70, 5, 0), 2005},
      {Sense(0x70, 11, 0), 2010},
      {Sense(0x70, 7, 0), 0},
      {Sense(0x70, 0x2B, 0), 2010},      // only the low four bits are the key
      {Sense(0x70, 0, 0x8001, 5), 3305},
      {Sense(0x70, 0, 0x8001, 0), 2013},
      {Sense(0x70, 2, 0x1502), 3001},    // the code replaces the key's result
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeSense(c.sense.data()), c.error)
        << std::hex << "response " << int(c.sense[0]) << " key " << int(c.sense[2]) << " code "
        << (c.sense[12] << 8 | c.sense[13]);
  }
}

}  // namespace
}  // namespace pw::engine
