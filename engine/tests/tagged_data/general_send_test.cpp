// GeneralOperation sends: the tagged transfer, the button slot list, kept settings and refused sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device_session/engine_state.h"
#include "pw5150/general_operation.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"
#include "tagged_data/element_types.h"
#include "tagged_data/endorser_page_settings.h"
#include "tagged_data/micr_enable.h"
#include "transport/command_block.h"
#include "transport/data_types.h"

namespace pw::engine {
namespace {

using testing::OpenedEngineTest;
using GeneralSendTest = OpenedEngineTest;

// Bytes per entry of the button slot list; SlotList puts a 4-byte host-order byte count first, so
// entry i starts at 4 + 33 * i.
constexpr std::uint32_t kSlot = 33;

// Returns what GeneralOperation returns: 1 when the send is taken and 0 when it is refused, with
// the reason left in LastStatus and LastError, as the tests below check.
int Send(std::uint16_t tag, std::uint32_t type, std::uint16_t count, void* data) {
  return GeneralOperation(pw5150::kGeneralSend, tag, type, count, data);
}

// The raw bytes the scanner keeps for a tag.
std::vector<std::uint8_t> DeviceTagged(testing::RecordingUsbIO& io, std::uint16_t tag, std::uint32_t length) {
  // Reads through the recorder's own transport with data type kTagged and the tag as qualifier, so
  // the bytes come back as the scanner holds them, with no conversion by the engine.
  std::vector<std::uint8_t> bytes(length);
  EXPECT_TRUE(io.Read(bytes.data(), length, data_type::kTagged, tag, 0)) << io.error();
  return bytes;
}

// A slot list of `slots` entries numbered 1.. with distinct values.
std::vector<std::uint8_t> SlotList(std::uint32_t slots) {
  // Example: SlotList(2) is 4 + 66 = 70 bytes and its count is 66; the first entry starts at 4 and
  // the second at 37, and every byte not set below stays zero.
  std::vector<std::uint8_t> list(4 + kSlot * slots, 0);
  const std::uint32_t bytes = kSlot * slots;
  std::memcpy(list.data(), &bytes, 4);
  for (std::uint32_t i = 0; i < slots; ++i) {
    std::uint8_t* entry = list.data() + 4 + kSlot * i;
    // Entries are numbered from 1 in order, and the counts-and-numbers test refuses a list whose
    // first entry carries 3; the value goes in host order, and the round-trip test expects it
    // big-endian on the device.
    entry[0] = static_cast<std::uint8_t>(i + 1);
    const std::uint16_t value = static_cast<std::uint16_t>(0x1200 + i);
    std::memcpy(entry + 1, &value, 2);
    entry[3] = static_cast<std::uint8_t>(0xA0 + i);
    entry[4] = 0x0B;
    entry[5] = 0x0C;
  }
  return list;
}

// Element sizes per data type, as the cases show: 6 is one byte, 7 two, 8 four, 13 and 15 eight,
// and 1 and 16 none. TransferLength is the size times the count.
TEST(ElementTypes, SizesAndByteOrder) {
  struct Case {
    std::uint32_t type;
    std::uint32_t size;
    std::vector<std::uint8_t> host, wire;  // two elements
  };
  const Case cases[] = {
      {6, 1, {1, 2}, {1, 2}},
      {7, 2, {0x01, 0x02, 0x03, 0x04}, {0x02, 0x01, 0x04, 0x03}},
      {8, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {13, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}},
      {15, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
       {8, 7, 6, 5, 4, 3, 2, 1, 16, 15, 14, 13, 12, 11, 10, 9}},
      {1, 0, {}, {}},
      {16, 0, {}, {}},
  };
  // Type 13 reverses each 4-byte half of an element on its own, while 15 reverses all eight bytes;
  // size-0 types leave their empty buffer as it is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(tagged_data::ElementSize(c.type), c.size);
    EXPECT_EQ(tagged_data::TransferLength(c.type, 2), c.size * 2);
    std::vector<std::uint8_t> data = c.host;
    tagged_data::ConvertElements(data.data(), static_cast<std::uint32_t>(data.size()), c.type);
    EXPECT_EQ(data, c.wire);
  }
}

// The three words 0x0102, 0x0304 and 0x0506 reach the device as 01 02 03 04 05 06, and a read of
// the same tag swaps them back to host order.
TEST_F(GeneralSendTest, TaggedTransferIsBigEndianOnTheWireToTheLastElement) {
  std::uint16_t words[3] = {0x0102, 0x0304, 0x0506};
  ASSERT_EQ(Send(0x2001, 7, 3, words), 1);
  EXPECT_EQ(words[2], 0x0506);  // the caller's data stays in host order
  EXPECT_EQ(DeviceTagged(recorder(), 0x2001, 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  std::uint16_t back[3] = {};
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralRead, 0x2001, 7, 3, back), 1);
  EXPECT_EQ(back[0], 0x0102);
  EXPECT_EQ(back[2], 0x0506);

  std::uint32_t single = 0x0A0B0C0D;
  ASSERT_EQ(Send(0x2002, 8, 1, &single), 1);
  EXPECT_EQ(DeviceTagged(recorder(), 0x2002, 4), (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
}

// A fault on SEND(10) of tagged data with sense key 4 makes the send return 0 with last error
// 2004. The status pairs are cleared first, so LastError holds only this send's outcome.
TEST_F(GeneralSendTest, FailedTaggedSendIsReported) {
  simscanner::CommandFault fault;
  fault.opcode = opcode::kSend10;
  fault.data_type = data_type::kTagged;
  fault.sense_key = 4;
  server().InjectFault(fault);
  std::uint8_t value = 1;
  ClearStatusPairs();
  EXPECT_EQ(Send(0x2003, 2, 1, &value), 0);
  EXPECT_EQ(LastError(), 2004u);
}

// The list goes in by tag 0x4012 and comes back byte for byte, count included, by tag 39.
TEST_F(GeneralSendTest, ButtonSlotListRoundTrips) {
  std::vector<std::uint8_t> list = SlotList(2);  // the simulated scanner has two buttons
  ASSERT_EQ(Send(0x4012, 2, static_cast<std::uint16_t>(list.size()), list.data()), 1) << LastError();
  std::vector<std::uint8_t> back(list.size(), 0xEE);
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralRead, 39, 2, static_cast<std::uint16_t>(back.size()), back.data()), 1);
  EXPECT_EQ(back, list);

  // On the device: the value big-endian, then the three bytes.
  auto& io = recorder();
  std::uint8_t slot[32] = {};
  // Data type 0xB3 with qualifier 1 gives the second entry (numbered 2): its value 0x1201 as 0x12
  // 0x01, then 0xA1. The qualifier is therefore the entry number minus one.
  ASSERT_TRUE(io.Read(slot, 32, 0xB3, 1, 0));
  EXPECT_EQ(slot[0], 0x12);
  EXPECT_EQ(slot[1], 0x01);
  EXPECT_EQ(slot[2], 0xA1);
}

TEST_F(GeneralSendTest, ButtonSlotListCountsAndNumbers) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> list;
    std::uint32_t passed;  // bytes the caller says it passes
    int result;
    std::uint32_t slots_sent;
  };
  std::vector<std::uint8_t> misnumbered = SlotList(2);
  misnumbered[4] = 3;
  std::vector<std::uint8_t> odd_count = SlotList(3);
  const std::uint32_t hundred = 100;  // 3 slots by division, but the scanner has 2
  std::memcpy(odd_count.data(), &hundred, 4);
  std::vector<std::uint8_t> seventy = SlotList(3);
  const std::uint32_t seventy_bytes = 70;  // 2 slots: as many as the scanner has
  std::memcpy(seventy.data(), &seventy_bytes, 4);
  const std::vector<std::uint8_t> empty = SlotList(0);
  // In these cases, 'a count beyond the passed bytes' claims 66 bytes of slots but passes only 37,
  // 'no room for the count' passes 3 bytes, less than the 4-byte count, and 'no slots' has count 0
  // and succeeds with no command.
  const Case cases[] = {
      {"a slot numbered 3 first", misnumbered, 4 + 2 * kSlot, 0, 0},
      {"a count that is no whole slots", odd_count, 4 + 3 * kSlot, 0, 0},
      {"a count beyond the passed bytes", SlotList(2), 4 + kSlot, 0, 0},
      {"no room for the count", SlotList(2), 3, 0, 0},
      {"as many slots as the scanner has", seventy, 4 + 3 * kSlot, 1, 2},
      {"no slots", empty, 4, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> list = c.list;
    // Commands counts what the simulator served, so the difference is the number of slot commands:
    // one per slot sent in these cases, and none on a refusal.
    const std::uint32_t before = Commands();
    ClearStatusPairs();
    EXPECT_EQ(Send(0x4012, 2, static_cast<std::uint16_t>(c.passed), list.data()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(LastStatus(), 151u);
      EXPECT_EQ(LastError(), 2005u);
    }
    EXPECT_EQ(Commands() - before, c.slots_sent);
  }
}

// The test treats INQUIRY byte 92 as the button count. Two slots still send two commands, while a
// read lists three.
TEST_F(GeneralSendTest, TwoSlotsOnAThreeButtonUnit) {
  Engine().inquiry[92] = 3;
  std::vector<std::uint8_t> list = SlotList(2);
  const std::uint32_t before = Commands();
  ASSERT_EQ(Send(0x4012, 2, static_cast<std::uint16_t>(list.size()), list.data()), 1);
  EXPECT_EQ(Commands() - before, 2u);
  // Reading lists three slots; the device has no third, which stays zero.
  std::vector<std::uint8_t> back(4 + 3 * kSlot);
  ASSERT_EQ(GeneralOperation(pw5150::kGeneralRead, 39, 2, static_cast<std::uint16_t>(back.size()), back.data()), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin() + 4, back.begin() + 4 + 2 * kSlot),
            std::vector<std::uint8_t>(list.begin() + 4, list.end()));
  EXPECT_EQ(back[4 + 2 * kSlot], 0);
}

// Tag 0x400C keeps its bytes in the engine: 10 bytes give a kept length of 10.
TEST_F(GeneralSendTest, KeptSettingsAndRefusedRequests) {
  std::uint8_t settings[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(Send(0x400C, 2, 10, settings), 1);
  EXPECT_EQ(tagged_data::EndorserPageSettingsLength(), 10);

  // Longer than its 16-bit length can say: refused, the kept settings stay.
  std::vector<std::uint8_t> huge(4u * 0xFFFF, 7);
  ClearStatusPairs();
  // 0xFFFF elements of 4 bytes make 262140 bytes, over 65535.
  EXPECT_EQ(Send(0x400C, 8, 0xFFFF, huge.data()), 0);
  EXPECT_EQ(LastError(), 2005u);
  EXPECT_EQ(tagged_data::EndorserPageSettings()[9], 10);

  tagged_data::ReleaseEndorserPageSettings();
  EXPECT_TRUE(tagged_data::EndorserPageSettings().empty());

  // The MICR byte takes the first byte only, and nothing from an empty send.
  std::uint8_t micr[2] = {5, 6};
  ASSERT_EQ(Send(0x400B, 2, 2, micr), 1);
  EXPECT_EQ(tagged_data::MicrEnable(), 5);
  ASSERT_EQ(Send(0x400B, 0, 0, micr), 1);
  EXPECT_EQ(tagged_data::MicrEnable(), 5);

  struct Refused {
    const char* what;
    std::uint8_t operation;
    std::uint16_t tag;
    std::uint32_t type;
    std::uint16_t count;
    bool with_data;
  };
  // Each request here returns 0 with error 2005 and sends no command. Operation 3 is neither a
  // read nor a send, the read of 4 elements has a null buffer, and tag 0x400D refuses type 0,
  // whose elements have no bytes.
  const Refused refused[] = {
      {"an unknown operation", 3, 21, 6, 1, true},
      {"no data for count elements", pw5150::kGeneralRead, 21, 6, 4, false},
      {"a paper-sensor value of no bytes", pw5150::kGeneralSend, 0x400D, 0, 1, true},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    std::uint8_t data[4] = {};
    const std::uint32_t before = Commands();
    ClearStatusPairs();
    EXPECT_EQ(GeneralOperation(r.operation, r.tag, r.type, r.count, r.with_data ? data : nullptr), 0);
    EXPECT_EQ(LastError(), 2005u);
    EXPECT_EQ(Commands(), before);
  }
}

}  // namespace
}  // namespace pw::engine
