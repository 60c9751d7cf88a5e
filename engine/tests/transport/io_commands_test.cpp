// Command operations against the simulated scanner: INQUIRY, sense decoding, transfers and time-outs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim_transport_fixture.h"

namespace pw::engine::testing {
namespace {

using TransportCommandsTest = SimTransportTest;

// The record filled by InitializeDevice holds the simulated device's identity, and its lock name
// must equal what GetLockName derives from the record's own device path, so the record and the
// lock it names always agree.
TEST_F(TransportCommandsTest, OpeningFillsTheRecordAndThePort) {
  EXPECT_EQ(record().VendorText(), "MARLOWE");
  EXPECT_EQ(record().SerialText(), kSerial);
  EXPECT_EQ(record().vendor_id, 0xF0E5);
  EXPECT_EQ(record().product_id, 0x5150);
  EXPECT_EQ(record().kind, kTransportKindUsb);
  EXPECT_EQ(record().scan_sources, 0xC4);
  EXPECT_EQ(record().LockNameText(), IoObject::GetLockName(record().DevicePathText()));
  EXPECT_EQ(io().port_type(), "USB");
  EXPECT_EQ(io().port_address(), "USB");
  EXPECT_EQ(io().connection_speed(), 480u);
  EXPECT_TRUE(io().TestUnitReady());
}

// Inquiry copies at most the caller's length and at most what the device has: asking for 255 bytes
// still writes only 160. Lengths 0 and 256 and unit 8 are refused locally with
// kErrorInvalidArgument.
TEST_F(TransportCommandsTest, InquiryReadsWhatTheDeviceHasUpToTheCallersLength) {
  struct Case {
    std::uint32_t length;
    std::uint32_t unit;
    bool ok;
    // Counted from the start of the 0xEE fill; any byte past it must keep the fill.
    std::uint32_t bytes_written;  // of the caller's buffer
  } cases[] = {
      {160, 0, true, 160},  // additional length 155: 5 + 155
      {255, 0, true, 160},
      {20, 0, true, 20},
      {0, 0, false, 0},
      {256, 0, false, 0},
      {160, 8, false, 0},
  };
  for (const Case& c : cases) {
    // The buffer is refilled per case and is longer than any accepted length, so an overrun shows
    // as a changed byte at bytes_written.
    std::vector<std::uint8_t> buffer(300, 0xEE);
    // The simulator's command count is taken first so a refusal can be shown never to reach the
    // device.
    const std::uint32_t before = server().Status().commands;
    EXPECT_EQ(io().Inquiry(buffer.data(), c.length, c.unit), c.ok) << c.length << " unit " << c.unit;
    if (!c.ok) {
      EXPECT_EQ(io().error(), kErrorInvalidArgument);
      EXPECT_EQ(server().Status().commands, before) << "refused before anything is sent";
      continue;
    }
    // Bytes 8 to 15 of the answer carry the vendor text padded with a space; every accepted case
    // asks for at least 16 bytes.
    EXPECT_EQ(std::memcmp(buffer.data() + 8, "MARLOWE ", 8), 0);
    EXPECT_NE(buffer[c.bytes_written - 1], 0xEE);
    EXPECT_EQ(buffer[c.bytes_written], 0xEE) << "nothing past the bytes asked for";
  }
}

// Every ASC/ASCQ the scanner can report, injected on TEST UNIT READY.
TEST_F(TransportCommandsTest, SenseFromTheDeviceDecodesToTheEngineError) {
  // The key and the 16-bit ASC/ASCQ are injected together; a known code replaces the key's own
  // result, and an unknown code decodes to 2999 even where its key alone would give 2005, as {5,
  // 0x2F00} shows.
  struct Case {
    std::uint8_t key;
    std::uint16_t asc;
    std::uint32_t error;  // 0: the command succeeds
  } cases[] = {
      {1, 0x0000, 0},     {2, 0x0000, 2009},  {3, 0x0000, 2004},  {5, 0x0000, 2005},  {11, 0x0000, 2010},
      {0, 0x1502, 3001},  {0, 0x1503, 3002},  {0, 0x1504, 2008},  {5, 0x1A00, 2005},  {5, 0x2000, 2005},
      {5, 0x2600, 2005},  {5, 0x2601, 2005},  {5, 0x2602, 2005},  {5, 0x2C02, 2005},  {4, 0x4401, 3003},
      {4, 0x4402, 3004},  {4, 0x4403, 2024},  {4, 0x6000, 2007},  {4, 0x6001, 3005},  {4, 0x6002, 3006},
      {3, 0x6200, 2021},  {3, 0x8001, 2013},  {2, 0x8002, 2014},  {2, 0x8003, 2015},  {0, 0x8004, 2022},
      {3, 0x8005, 3101},  {3, 0x8007, 196},   {3, 0x8009, 2013},  {0, 0x800A, 64001}, {0, 0x800B, 64002},
      {0, 0x800C, 64003}, {3, 0x800D, 3201},  {3, 0x8010, 3204},  {3, 0x8011, 3205},  {3, 0x8013, 3207},
      {0, 0x8015, 2027},  {3, 0x8016, 3500},  {3, 0x801A, 3504},  {1, 0x801C, 2033},  {4, 0x9000, 2001},
      {4, 0xA001, 2001},  {5, 0x2F00, 2999},  {5, 0x4700, 2999},  {3, 0x8006, 2999},  {3, 0x8008, 2999},
      {3, 0x8014, 2999},  {3, 0x801B, 2999},  {1, 0x2500, 2999},
  };
  // Each injected fault is used by the one TEST UNIT READY after it; the call after the loop
  // succeeding shows no fault lingers.
  for (const Case& c : cases) {
    server().InjectFault(SenseFault(opcode::kTestUnitReady, c.key, c.asc));
    EXPECT_EQ(io().TestUnitReady(), c.error == 0) << std::hex << "asc " << c.asc;
    EXPECT_EQ(io().error(), c.error) << std::hex << "key " << int(c.key) << " asc " << c.asc;
    // sense_data keeps the raw REQUEST SENSE bytes, with the ASC in byte 12 and the ASCQ in byte
    // 13, even when the decoded error is 0.
    EXPECT_EQ(io().sense_data()[12] << 8 | io().sense_data()[13], c.asc);
  }
  EXPECT_TRUE(io().TestUnitReady());
}

// Both the TEST UNIT READY and the REQUEST SENSE it triggers answer with a check condition; the
// transport does not ask for sense again, so the chain stops after two commands.
TEST_F(TransportCommandsTest, RequestSenseAnsweredWithCheckConditionEndsTheChain) {
  server().InjectFault(SenseFault(opcode::kTestUnitReady, 4, 0x6000));
  server().InjectFault(SenseFault(opcode::kRequestSense, 4, 0x6000));
  const std::uint32_t before = server().Status().commands;
  // The refused REQUEST SENSE delivers zeros, which decode to no error.
  EXPECT_TRUE(io().TestUnitReady());
  EXPECT_EQ(io().error(), 0u);
  EXPECT_EQ(server().Status().commands - before, 2u) << "one TEST UNIT READY, one REQUEST SENSE";
}

// The NVM block is read, eight bytes at offset 102 are changed, the block is written back with the
// kNvmWrite type, and a fresh read must match it byte for byte.
TEST_F(TransportCommandsTest, SendAndReadRoundTripNvmData) {
  std::uint8_t nvm[kNvmDataSize] = {};
  ASSERT_TRUE(io().Read(nvm, kNvmDataSize, data_type::kNvmData, 0)) << io().error();
  std::memcpy(nvm + 102, "TESTNAME", 8);
  ASSERT_TRUE(io().Send(nvm, kNvmDataSize, data_type::kNvmWrite, 0)) << io().error();
  std::uint8_t again[kNvmDataSize] = {};
  ASSERT_TRUE(io().Read(again, kNvmDataSize, data_type::kNvmData, 0)) << io().error();
  EXPECT_EQ(std::memcmp(nvm, again, kNvmDataSize), 0);
  // An unknown data type is refused by the device, and the refusal is decoded.
  EXPECT_FALSE(io().Read(again, 4, 0xEE, 0));
  // A refusal from the device decodes to the same error that Inquiry gives when it refuses before
  // sending.
  EXPECT_EQ(io().error(), kErrorInvalidArgument);
}

// The simulator ends the data phase after 16 of the kNvmDataSize bytes; this is a transport error,
// not a sense error.
TEST_F(TransportCommandsTest, ShortDataPhaseIsATransportError) {
  simscanner::CommandFault fault;
  fault.kind = simscanner::CommandFault::Kind::Short;
  fault.opcode = opcode::kRead10;
  fault.data_type = data_type::kNvmData;
  fault.bytes = 16;
  server().InjectFault(fault);
  std::uint8_t nvm[kNvmDataSize] = {};
  EXPECT_FALSE(io().Read(nvm, kNvmDataSize, data_type::kNvmData, 0));
  EXPECT_EQ(io().error(), kErrorTransport);
  EXPECT_TRUE(io().TestUnitReady()) << "the next command starts clean";
}

// The transport's default pipe timeout lets a 200 ms delay through, while a 100 ms timeout cannot
// outlast a 5000 ms delay.
TEST_F(TransportCommandsTest, SlowTransferWithinTheTimeoutSucceedsAndBeyondItFails) {
  simscanner::CommandFault slow;
  slow.kind = simscanner::CommandFault::Kind::Slow;
  slow.opcode = opcode::kRead10;
  slow.data_type = data_type::kNvmData;
  slow.delay_ms = 200;
  server().InjectFault(slow);
  std::uint8_t nvm[kNvmDataSize] = {};
  EXPECT_TRUE(io().Read(nvm, kNvmDataSize, data_type::kNvmData, 0)) << io().error();

  // The timeout holds for this transport only; the fixture builds a new one for each test.
  io().set_pipe_timeout_ms(100);
  slow.delay_ms = 5000;
  server().InjectFault(slow);
  EXPECT_FALSE(io().Read(nvm, kNvmDataSize, data_type::kNvmData, 0));
  EXPECT_EQ(io().error(), kErrorTransport);
}

// SetWindow reads its flags from the descriptor: bit 6 of descriptor byte 65 (block byte 57 after
// the 8-byte header) sets multifeed_check_window, and a window also marks the first read as
// pending.
TEST_F(TransportCommandsTest, WindowFlagsFollowTheDescriptor) {
  WindowShape shape;
  shape.multifeed_check = true;
  std::vector<std::uint8_t> window = WindowDescriptor(shape);
  ASSERT_TRUE(io().SetWindow(window.data(), static_cast<std::uint32_t>(window.size()))) << io().error();
  EXPECT_TRUE(io().multifeed_check_window());
  EXPECT_FALSE(io().long_sense_window());
  EXPECT_TRUE(io().first_read_pending());
  // A second window with the bit clear turns the flag off, so the flag follows the latest
  // descriptor rather than sticking.
  shape.multifeed_check = false;
  window = WindowDescriptor(shape);
  ASSERT_TRUE(io().SetWindow(window.data(), static_cast<std::uint32_t>(window.size())));
  EXPECT_FALSE(io().multifeed_check_window());
}

}  // namespace
}  // namespace pw::engine::testing
