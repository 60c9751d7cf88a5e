// The NVM routines on models with other capabilities: qualifiers, the OEM block, the ready check, endorser ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_session/engine_state.h"
#include "nvm/edge_data.h"
#include "nvm/endorser_nvm.h"
#include "nvm/initialize_nvm.h"
#include "nvm/nvm_record_io.h"
#include "nvm/nvm_self_test.h"
#include "nvm/qz_block.h"
#include "nvm/set_nvram_value.h"
#include "nvm/write_qualifier.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"
#include "transport/command_block.h"
#include "transport/data_types.h"

namespace pw::engine {
namespace {

using testing::OpenedEngineTest;
using testing::QualifierOf;
using testing::TestModel;

using NvmCapabilitiesTest = OpenedEngineTest;

// Every capability list ends in 0. With no capability the routine, whole-record and tag-18
// qualifiers are 20, 0 and 18. Capability 19 makes all three 0. Capability 8 makes all three 2,
// and it wins when 19 is also present.
TEST(NvmWriteQualifier, ByCapability) {
  struct Case {
    std::initializer_list<std::uint32_t> capabilities;
    std::uint16_t routine, whole, tag_18;
  };
  const Case cases[] = {
      {{0}, 20, 0, 18},
      {{19, 0}, 0, 0, 0},
      {{8, 0}, 2, 2, 2},
      {{8, 19, 0}, 2, 2, 2},
  };
  for (const Case& c : cases) {
    const TestModel model(c.capabilities);
    EXPECT_EQ(nvm::NvmWriteQualifier(model), c.routine);
    EXPECT_EQ(nvm::WholeRecordWriteQualifier(model), c.whole);
    EXPECT_EQ(nvm::TagWriteQualifier(model, 18), c.tag_18);
  }
}

// For each tag, the model with capability 8 writes with qualifier 2. The plain model writes with
// the tag's own qualifier from FindNvramTag and still sends a 128-byte payload for a one-byte
// value.
TEST_F(NvmCapabilitiesTest, EveryTagWritesWithQualifier2OnCapability8) {
  const TestModel plain({0});
  const TestModel flagged({8, 0});
  auto& io = recorder();
  const std::uint8_t date[6] = {1, 0, 2, 0, 3, 0};
  for (std::uint16_t tag : {1, 7, 10, 16}) {
    // Clearing the recorder for each tag leaves exactly the two writes from this iteration,
    // flagged first.
    io.exchanges.clear();
    ASSERT_TRUE(nvm::SetNvramValue({io, flagged}, date, 1, tag));
    ASSERT_TRUE(nvm::SetNvramValue({io, plain}, date, 1, tag));
    const auto writes = io.Of(opcode::kSend10, data_type::kNvmWrite);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(QualifierOf(writes[0].block), 2);
    EXPECT_EQ(QualifierOf(writes[1].block), nvm::FindNvramTag(tag)->qualifier);
    EXPECT_EQ(writes[1].sent.size(), 128u);
  }
}

// With capability 18, SendEdge ends with TEST UNIT READY carrying 1 in block byte 5. The NVM write
// before it still uses the default qualifier 20.
TEST_F(NvmCapabilitiesTest, EdgesOnCapability18AreFollowedByTestUnitReady) {
  const TestModel model({18, 0});
  auto& io = recorder();
  const pw5150::EdgeData edge{1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(nvm::SendEdge({io, model}, edge, 0));
  ASSERT_FALSE(io.exchanges.empty());
  const auto& last = io.exchanges.back();
  EXPECT_EQ(last.block[0], opcode::kTestUnitReady);
  EXPECT_EQ(last.block[5], 1);
  EXPECT_EQ(QualifierOf(io.Of(opcode::kSend10, data_type::kNvmWrite).at(0).block), 20);
}

// The hook corrupts byte 29 of the second NVM data read, the read-back after the test write, so
// the comparison fails. TestNvm returns false with status 123 and error 2999. Its second write
// then sends the original record back.
TEST_F(NvmCapabilitiesTest, SelfTestRestoresTheRecordWhenTheReadBackDiffers) {
  const TestModel model({0});
  auto& io = recorder();
  const std::vector<std::uint8_t> original = WireNvm();
  int reads = 0;
  io.after_read = [&](const CommandBlock& block, std::uint8_t* data, std::uint32_t) {
    if (block[2] == data_type::kNvmData && ++reads == 2) data[29] ^= 0xFF;  // BornMonth reads back wrong
  };
  ClearStatusPairs();
  EXPECT_FALSE(nvm::TestNvm({io, model}));
  EXPECT_EQ(LastStatus(), 123u);
  EXPECT_EQ(LastError(), 2999u);
  const auto writes = io.Of(opcode::kSend10, data_type::kNvmWrite);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].sent, original);
  // The hook is removed so the final read sees the stored bytes untouched.
  io.after_read = nullptr;
  EXPECT_EQ(WireNvm(), original);
}

// Byte 159 holds the sum of bytes 0–158 modulo 256. The space-padded product is stored at 130 with
// its trailing spaces zeroed, and its length 3 goes at 128. Only 14 serial bytes are copied to 25,
// so byte 39 is 0. The ids go little-endian at 96, followed by their sum: 0xF0E5 + 0x5150 =
// 0x14235, which keeps 0x4235 modulo 65536. The date 12/31/2026 is stored as 12, 31, 26, then a
// zero, then repeated.
TEST(QzFactoryBlock, ChecksumTrimmedProductAndIds) {
  const std::uint8_t product[16] = {'A', 'B', 'C', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const char serial[24] = "SERIAL-NUMBER-0123456";
  nvm::QzFactoryFacts facts{12, 31, 2026, serial, product, 0xF0E5, 0x5150};
  const pw5150::QZNVMBlock block = nvm::BuildFactoryQzBlock(facts);
  const std::uint8_t* b = block.Data;
  unsigned sum = 0;
  for (int i = 0; i < 159; ++i) sum += b[i];
  EXPECT_EQ(b[159], sum % 256);
  EXPECT_EQ(std::memcmp(b + 130, "ABC\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(b[128], 3);
  EXPECT_EQ(b[129], 0);
  EXPECT_EQ(std::memcmp(b + 104, "Marlowe-Siddons", 15), 0);
  EXPECT_EQ(b[102], 15);
  EXPECT_EQ(std::memcmp(b + 25, serial, 14), 0);
  EXPECT_EQ(b[39], 0);  // only 14 bytes of the serial
  const std::uint8_t ids[6] = {0xE5, 0xF0, 0x50, 0x51, 0x35, 0x42};  // little-endian; sum modulo 65536
  EXPECT_EQ(std::memcmp(b + 96, ids, 6), 0);
  const std::uint8_t dates[7] = {12, 31, 26, 0, 12, 31, 26};
  EXPECT_EQ(std::memcmp(b + 12, dates, 7), 0);

  // With both ids absent, bytes 96–101 (the two ids and their sum) are all zero.
  facts.vendor_id.reset();
  facts.product_id.reset();
  const pw5150::QZNVMBlock no_usb = nvm::BuildFactoryQzBlock(facts);
  for (int i = 96; i < 102; ++i) EXPECT_EQ(no_usb.Data[i], 0);
}

// Capability 56 writes the OEM block with qualifier 240. The counter at 44 goes out big-endian,
// 0x11223344 as 11 22 33 44, and the word at 84 goes out with its high byte 0xA0 first. The
// caller's block is left in host order, and ReadQzBlock converts the bytes back so they match it.
TEST_F(NvmCapabilitiesTest, OemBlockRoundTripsInHostOrder) {
  const TestModel model({56, 0});
  auto& io = recorder();
  pw5150::QZNVMBlock block{};
  const std::uint32_t counter = 0x11223344;
  const std::uint16_t word = 0xA0B1;
  std::memcpy(block.Data + 44, &counter, 4);
  std::memcpy(block.Data + 84, &word, 2);
  block.Data[150] = 0x99;
  const pw5150::QZNVMBlock sent = block;
  ASSERT_TRUE(nvm::WriteQzBlock({io, model}, block));
  EXPECT_EQ(std::memcmp(&block, &sent, sizeof block), 0);
  const auto write = io.Of(opcode::kSend10, data_type::kNvmWrite).at(0);
  EXPECT_EQ(QualifierOf(write.block), 240);
  const std::uint8_t wire_counter[4] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(std::memcmp(write.sent.data() + 44, wire_counter, 4), 0);
  EXPECT_EQ(write.sent[84], 0xA0);

  pw5150::QZNVMBlock back{};
  ASSERT_TRUE(nvm::ReadQzBlock({io, model}, back));
  EXPECT_EQ(std::memcmp(&back, &sent, sizeof back), 0);
}

// Setting bit 0x08 of INQUIRY byte 149 makes initialisation also send the network value. It goes
// out once, with qualifier 1 and exactly its 6 bytes. Capability 62 sets the power times to 14 and
// 120.
TEST_F(NvmCapabilitiesTest, InitializeWritesTheOemBlockAndTheNetworkValue) {
  const TestModel model({56, 62, 0});
  auto& io = recorder();
  Engine().inquiry[149] |= 0x08;  // the scanner takes a network value at initialisation
  pw5150::NVMInitRecord init{};
  init.ByteCount = sizeof init;
  std::strcpy(init.SerialNumber, "OEM-SERIAL-000001");
  const std::uint8_t mac[6] = {2, 0, 0, 0xAA, 0xBB, 0xCC};
  std::memcpy(init.NetworkValue, mac, 6);
  ASSERT_TRUE(nvm::InitializeNvm({io, model}, init)) << LastError();

  pw5150::NVMData nvm{};
  ASSERT_TRUE(nvm::ReadNvmRecord(io, nvm));
  EXPECT_EQ(nvm.PowerSavingTime, 14);  // capability 62
  EXPECT_EQ(nvm.PowerOffTime, 120);

  // The record write comes first, then the OEM block. The OEM block carries the first 14 serial
  // bytes, the vendor id's low byte 0xE5 at 96, and "PW5150" with its terminator at 130.
  const auto oem = io.Of(opcode::kSend10, data_type::kNvmWrite);
  ASSERT_EQ(oem.size(), 2u);
  EXPECT_EQ(QualifierOf(oem[1].block), 240);
  EXPECT_EQ(std::memcmp(oem[1].sent.data() + 25, "OEM-SERIAL-000", 14), 0);
  EXPECT_EQ(oem[1].sent[96], 0xE5);  // found on USB: its vendor id
  EXPECT_EQ(std::memcmp(oem[1].sent.data() + 130, "PW5150", 7), 0);

  const auto network = io.Of(opcode::kSend10, data_type::kNetworkValue);
  ASSERT_EQ(network.size(), 1u);
  EXPECT_EQ(QualifierOf(network[0].block), 1);
  EXPECT_EQ(network[0].sent, std::vector<std::uint8_t>(mac, mac + 6));
}

// Both values travel only over the endorser channel as WRITE(10) with data type 0xD1, and block
// byte 8 gives the payload length. The payload is two big-endian 32-bit words, then the value in
// big-endian order. For tag 11 the words are 10 and 4, giving 12 bytes. For tag 13 they are 48 and
// 6, giving 14 bytes.
TEST_F(NvmCapabilitiesTest, EndorserRangesGoOutBigEndian) {
  const TestModel model({0});
  auto& io = recorder();
  const std::uint32_t rollers = 0x01020304;
  ASSERT_TRUE(nvm::SetNvramValue({io, model}, reinterpret_cast<const std::uint8_t*>(&rollers), 4, 11));
  const std::uint16_t words[3] = {0x0A0B, 0x0C0D, 0x0E0F};
  ASSERT_TRUE(nvm::SetNvramValue({io, model}, reinterpret_cast<const std::uint8_t*>(words), 6, 13));
  ASSERT_EQ(io.endorser.size(), 2u);
  EXPECT_TRUE(io.exchanges.empty());  // the endorser channel only

  const CommandBlock roller_block = {0x2A, 0, 0xD1, 0, 0, 18, 0, 0, 12, 0};
  EXPECT_EQ(io.endorser[0].block, roller_block);
  EXPECT_EQ(io.endorser[0].sent, (std::vector<std::uint8_t>{0, 0, 0, 10, 0, 0, 0, 4, 1, 2, 3, 4}));
  EXPECT_EQ(QualifierOf(io.endorser[1].block), 20);
  EXPECT_EQ(io.endorser[1].block[8], 14);
  EXPECT_EQ(io.endorser[1].sent,
            (std::vector<std::uint8_t>{0, 0, 0, 48, 0, 0, 0, 6, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
}

// The reply's bytes 10–13 are read big-endian as 0x00010002, and bytes 46–47 (0x07EA) as 2026. The
// serial starts at 80. The read itself is a READ(10) of data type 0x69 for 128 bytes.
TEST_F(NvmCapabilitiesTest, EndorserRecordReadsInHostOrder) {
  auto& io = recorder();
  io.endorser_reply.assign(128, 0);
  const std::uint8_t rollers[4] = {0, 1, 0, 2};
  std::memcpy(io.endorser_reply.data() + 10, rollers, 4);
  io.endorser_reply[46] = 0x07;
  io.endorser_reply[47] = 0xEA;
  std::memcpy(io.endorser_reply.data() + 80, "ENDORSER-1", 10);
  pw5150::EndorserNVMData record;
  ASSERT_TRUE(nvm::ReadEndorserNvm(io, record));
  // The unary plus yields a plain value, so EXPECT_EQ does not bind a reference to the record's
  // field.
  EXPECT_EQ(+record.RollerCount, 0x00010002u);
  EXPECT_EQ(record.FirstYear, 2026);
  EXPECT_EQ(std::string(record.SN), "ENDORSER-1");
  const CommandBlock read_block = {0x28, 0, 0x69, 0, 0, 0, 0, 0, 128, 0};
  EXPECT_EQ(io.endorser.at(0).block, read_block);
}

}  // namespace
}  // namespace pw::engine
