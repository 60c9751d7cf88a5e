// Raw-data mode, shading calibration, raw image reads and flash transfers against the simulated scanner.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device_functions/flash_data.h"
#include "device_functions/raw_data.h"
#include "device_functions/raw_data_state.h"
#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "pw5150/device_functions.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"
#include "transport/command_block.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {
namespace {

using device_functions::RawData;
using testing::OpenedEngineTest;
using testing::QualifierOf;
using testing::TestModel;

// The raw-data state is the process's: each case starts from a fresh one, whatever an earlier case set.
class RawFlashTest : public OpenedEngineTest {
 protected:
  // The reset runs before the base SetUp, so the engine is opened over the default raw-data state
  // and not one that an earlier case left behind.
  void SetUp() override {
    RawData() = {};
    OpenedEngineTest::SetUp();
  }
};
using Bytes = std::vector<std::uint8_t>;

// The line sizes below are derived from this: 5160 >> 3 = 645 bytes and 5160 * 3 = 15480 bytes.
constexpr std::uint32_t kSensorPixels = 5160;  // the simulated scanner's reply

// These three constants only make the build check that the engine functions have the pw5150
// function-pointer types; nothing calls through them.
[[maybe_unused]] constexpr pw5150::ReadFlashRAMDataFn kReadFlash = &ReadFlashRAMData;
[[maybe_unused]] constexpr pw5150::WriteFlashRAMDataFn kWriteFlash = &WriteFlashRAMData;
[[maybe_unused]] constexpr pw5150::ShadingCalibrationFn kShading = &ShadingCalibration;

// Builds a fault for the simulated server that makes commands of the given data type fail with
// sense key 4; count is passed on as given, 1 by default.
simscanner::CommandFault HardwareFault(std::uint8_t data_type, std::uint32_t count = 1) {
  simscanner::CommandFault fault;
  fault.data_type = data_type;
  fault.sense_key = 4;
  fault.count = count;
  return fault;
}

// Gives the byte expected at offset i of the simulated raw image: i = 0 gives 7, i = 1 gives 20,
// and i = 19 gives 254 % 251 = 3.
std::uint8_t RawPattern(std::size_t i) { return static_cast<std::uint8_t>((i * 13 + 7) % 251); }

// The lock and the job mark are back as they were: this thread's next bracket is its own.
void ExpectLockFree() {
  // Taking and releasing the lock here shows that it can be entered again and that the call which
  // failed before left no job mark set.
  IoObject* io = CurrentTransport();
  ASSERT_NE(io, nullptr);
  EXPECT_FALSE(io->lock_held());
  ASSERT_TRUE(io->IoLockStart());
  EXPECT_FALSE(io->job_holds_lock());
  io->IoLockEnd();
}

TEST_F(RawFlashTest, RawDataModeIsOnBeforeAnyControlBlock) {
  // Counting commands before and after shows that the info comes from the raw-data state alone,
  // with nothing sent to the device.
  const std::uint32_t before = Commands();
  pw5150::FlashRAMInfo info{};
  ASSERT_EQ(ReadFlashRAMInfo(&info), 1);
  EXPECT_EQ(Commands(), before);
  EXPECT_EQ(+info.FlashSize, device_functions::kRawModeFlashSize);
  EXPECT_EQ(info.BytesPerChannel, 1);
  EXPECT_EQ(info.Flags & 0x04, 0x04);
}

TEST_F(RawFlashTest, ControlBlockSetsTheModeFromTheModel) {
  pw5150::RawDataControl control{};
  control.Offset = -5;
  // Clearing raw_mode first shows that the control block itself turns it back on.
  RawData().raw_mode = false;
  ASSERT_EQ(SendRawDataControl(&control), 1);
  EXPECT_TRUE(RawData().raw_mode);  // this model has capability 37
  EXPECT_EQ(+RawData().control.Offset, -5);
  EXPECT_EQ(SendRawDataControl(nullptr), 0);
}

TEST_F(RawFlashTest, SendControlRawDataKeepsBlockAndReply) {
  // The caller writes 0x1234 little-endian in bytes 0 and 1, 4 in byte 8 and 2 in byte 10; the
  // reply is filled with 0xEE so that bytes the call leaves alone stay visible.
  std::uint8_t block[16] = {0x34, 0x12, 0, 0, 0, 0, 0, 0, 4, 0, 2};
  std::uint8_t reply[32];
  std::memset(reply, 0xEE, sizeof reply);
  ASSERT_EQ(SendControlRawData(block, reply), 1);
  // The reply's first four 16-bit words hold the sensor's 5160 pixels in word 0, 1 in word 1 and 3
  // in word 3.
  std::uint16_t numbers[4];
  std::memcpy(numbers, reply, sizeof numbers);
  EXPECT_EQ(numbers[0], kSensorPixels);
  EXPECT_EQ(numbers[1], 1);
  EXPECT_EQ(numbers[3], 3);
  EXPECT_EQ(RawData().command[0], 0x12);  // kept as sent: big-endian
  EXPECT_EQ(RawData().command[1], 0x34);
  EXPECT_EQ(block[0], 0x34);  // the caller's block is not touched

  // A null reply fails with the parameter error; an injected hardware fault on the answer also
  // fails the call, and the lock is still released.
  EXPECT_EQ(SendControlRawData(block, nullptr), 0);
  EXPECT_EQ(LastError(), kPairParameter.error);
  server().InjectFault(HardwareFault(data_type::kRawDataAnswer));
  EXPECT_EQ(SendControlRawData(block, reply), 0);
  EXPECT_NE(LastError(), 0u);
  ExpectLockFree();
}

TEST_F(RawFlashTest, ShadingInRawModeSetsTheFlashLineBytes) {
  struct Case {
    std::uint8_t byte16;
    std::uint32_t line_bytes;
  };
  auto& io = recorder();
  // For each Byte16 the raw-mode flash line size follows: 0 and 1 give 5160 >> 3 = 645, 3 and 4
  // give 5160 * 3 = 15480, and 2 gives 5160.
  for (const Case c : {Case{0, kSensorPixels >> 3}, Case{1, kSensorPixels >> 3}, Case{3, kSensorPixels * 3},
                       Case{4, kSensorPixels * 3}, Case{2, kSensorPixels}}) {
    pw5150::RawDataControl control{};
    control.Control = 0x0102;
    control.Byte16 = c.byte16;
    ASSERT_EQ(SendRawDataControl(&control), 1);
    // Clearing the record after the control block leaves only the shading calibration's own
    // exchanges to count.
    io.exchanges.clear();
    ASSERT_TRUE(device_functions::RunShadingCalibration(io, 9));
    // In raw mode, shading sends just the raw-data control block, with Control big-endian in bytes
    // 0 and 1 and the argument 9 in byte 9, and sends no shading control.
    const auto sends = io.Of(opcode::kSend10, data_type::kRawDataControl);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].sent[0], 0x01);
    EXPECT_EQ(sends[0].sent[1], 0x02);
    EXPECT_EQ(sends[0].sent[9], 9);
    EXPECT_TRUE(io.Of(opcode::kSend10, data_type::kShadingControl).empty());
    pw5150::FlashRAMInfo info{};
    ASSERT_EQ(ReadFlashRAMInfo(&info), 1);
    EXPECT_EQ(+info.BytesPerLine, c.line_bytes) << int{c.byte16};
  }
}

TEST_F(RawFlashTest, ShadingWithoutRawModeSendsCommandAndOffset) {
  pw5150::RawDataControl control{};
  control.Control = 0x0102;
  control.Offset = -5;
  control.Byte17 = 5;
  // The control is stored directly with raw mode off, so calibration must take the device path.
  RawData().control = control;
  RawData().raw_mode = false;
  auto& io = recorder();
  ASSERT_TRUE(device_functions::RunShadingCalibration(io, 2));
  ASSERT_EQ(io.exchanges.size(), 2u);
  EXPECT_EQ(io.exchanges[0].block[2], data_type::kRawDataControl);
  // The 16-byte block carries Control 0x0102 big-endian, the argument 2 in byte 9 and Byte17 = 5
  // in byte 11; the shading control block follows as a second exchange.
  EXPECT_EQ(io.exchanges[0].sent, (Bytes{0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 2, 1, 5, 0, 0, 0, 0}));
  EXPECT_EQ(io.exchanges[1].block[2], data_type::kShadingControl);
  EXPECT_EQ(io.exchanges[1].sent, (Bytes{0x00, 0x00, 0x80, 0x00, 0x05, 0x00, 0x00, 0x00}));

  // The exported ShadingCalibration takes the same path and returns 1; it returns 0 once a
  // hardware fault hits the shading control send.
  ASSERT_EQ(ShadingCalibration(2), 1);
  server().InjectFault(HardwareFault(data_type::kShadingControl));
  EXPECT_EQ(ShadingCalibration(2), 0);
  EXPECT_NE(LastError(), 0u);
  ExpectLockFree();
}

TEST_F(RawFlashTest, FlashInfoFromTheDevice) {
  // With raw mode off, the info is read from the device: 256 * 1024 = 262144 bytes of flash and
  // 5160 * 3 = 15480 bytes per line.
  RawData().raw_mode = false;
  pw5150::FlashRAMInfo info;
  std::memset(&info, 0, sizeof info);
  ASSERT_EQ(ReadFlashRAMInfo(&info), 1);
  EXPECT_EQ(+info.FlashSize, 256u * 1024);
  EXPECT_EQ(info.BytesPerChannel, 1);
  EXPECT_EQ(info.Flags & 0x04, 0x04);
  EXPECT_EQ(+info.BytesPerLine, kSensorPixels * 3);

  server().InjectFault(HardwareFault(data_type::kFlashInfo2));
  EXPECT_EQ(ReadFlashRAMInfo(&info), 0);
  ExpectLockFree();
}

TEST_F(RawFlashTest, FlashReadsAndWritesInPieces) {
  RawData().raw_mode = false;
  // The 70000 bytes are split into pieces of at most 32768: 32768 + 32768 + 4464 = 70000, giving
  // three writes and later three reads.
  Bytes data(70000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);

  auto& io = recorder();
  const TestModel model({0});
  ASSERT_TRUE(device_functions::WriteFlashData(io, data.data(), static_cast<std::uint32_t>(data.size()), 5));
  const auto writes = io.Of(opcode::kSend10, data_type::kFlashWrite);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].sent.size(), 32768u);
  EXPECT_EQ(writes[1].sent.size(), 32768u);
  EXPECT_EQ(writes[2].sent.size(), 4464u);
  EXPECT_EQ(QualifierOf(writes[2].block), 5);

  std::uint8_t lamp = 0;
  ASSERT_TRUE(io.Read(&lamp, 1, data_type::kLamp, data_type::kDefaultQualifier, 0));  // rewinds the flash
  Bytes back(data.size(), 0xEE);
  // The read uses the model's flash read type in block byte 3 and the default qualifier, and
  // returns every byte written.
  ASSERT_TRUE(device_functions::ReadFlashData({io, model}, back.data(), static_cast<std::uint32_t>(back.size())));
  const auto reads = io.Of(opcode::kRead10, data_type::kFlashData);
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].read_length, 32768u);
  EXPECT_EQ(reads[1].read_length, 32768u);
  EXPECT_EQ(reads[2].read_length, 4464u);
  EXPECT_EQ(reads[0].block[3], model.GetFlashReadType());
  EXPECT_EQ(QualifierOf(reads[0].block), data_type::kDefaultQualifier);
  EXPECT_EQ(back, data);
}

TEST_F(RawFlashTest, FlashExportsThroughTheEngine) {
  RawData().raw_mode = false;
  Bytes data(40000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  // The same round trip goes through the exported calls; GetLightStatus stands where the lamp read
  // stood in the test above.
  ASSERT_EQ(WriteFlashRAMData(data.data(), static_cast<std::uint32_t>(data.size()), 0), 1);
  std::uint8_t lamp = 0;
  ASSERT_EQ(GetLightStatus(&lamp), 1);
  Bytes back(data.size());
  ASSERT_EQ(ReadFlashRAMData(back.data(), static_cast<std::uint32_t>(back.size()), 0), 1);
  EXPECT_EQ(back, data);
}

TEST_F(RawFlashTest, FailedFlashPieceStopsAndReleases) {
  RawData().raw_mode = false;
  Bytes data(70000, 0x5A);
  // A fault on the flash write fails the 70000-byte write and leaves the lock free for the read
  // that follows.
  server().InjectFault(HardwareFault(data_type::kFlashWrite));
  EXPECT_EQ(WriteFlashRAMData(data.data(), static_cast<std::uint32_t>(data.size()), 0), 0);
  EXPECT_NE(LastError(), 0u);
  ExpectLockFree();

  // Clearing the status pairs first means that the error checked next comes from the read, not
  // from the failed write.
  ClearStatusPairs();
  server().InjectFault(HardwareFault(data_type::kFlashData));
  Bytes back(data.size(), 0xEE);
  EXPECT_EQ(ReadFlashRAMData(back.data(), static_cast<std::uint32_t>(back.size()), 0), 0);
  EXPECT_NE(LastError(), 0u);
  ExpectLockFree();
}

TEST_F(RawFlashTest, FlashReadInRawModeReadsRawData) {
  // Raw mode is still on from SetUp, so the flash read returns the raw image pattern instead of
  // flash contents.
  Bytes back(100, 0xEE);
  ASSERT_EQ(ReadFlashRAMData(back.data(), static_cast<std::uint32_t>(back.size()), 0), 1);
  for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], RawPattern(i)) << i;
}

TEST_F(RawFlashTest, RawDataPassesThroughWithoutPlanes) {
  Bytes raw(1000, 0xEE);
  // No planes were asked for, so every byte comes back exactly as the device sent it.
  ASSERT_EQ(ReadRawData(raw.data(), static_cast<std::uint32_t>(raw.size())), 1);
  for (std::size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(raw[i], RawPattern(i)) << i;

  server().InjectFault(HardwareFault(data_type::kRawImage));
  EXPECT_EQ(ReadRawData(raw.data(), static_cast<std::uint32_t>(raw.size())), 0);
  EXPECT_NE(LastError(), 0u);
  ExpectLockFree();
}

// A unit that sends sensor planes: the lines the command asked for are packed into triplets.
class RawPlanesTest : public RawFlashTest {
 protected:
  void AskForPlanes(std::uint8_t lines) {
    // Bit 0x40 of inquiry byte 94 marks the unit as one that sends planes; the block asks for a
    // number of lines in byte 10, with 4 in byte 8 as in the control test above.
    Engine().inquiry[94] |= 0x40;
    std::uint8_t block[16] = {};
    block[8] = 4;
    block[10] = lines;
    std::uint8_t reply[32];
    ASSERT_EQ(SendControlRawData(block, reply), 1);
  }
};

TEST_F(RawPlanesTest, LinesArePackedInPlace) {
  AskForPlanes(1);
  // One line is 3 * 5160 = 15480 bytes, sent as three planes; packing puts pixel p, channel c at
  // 3p + c, taken from offset c * 5160 + p, so raw[1] holds RawPattern(5160) and raw[3] holds
  // RawPattern(1), while the 10 bytes past the line stay as sent.
  const std::size_t line = 3 * kSensorPixels;
  Bytes raw(line + 10, 0xEE);
  ASSERT_EQ(ReadRawData(raw.data(), static_cast<std::uint32_t>(raw.size())), 1);
  for (std::size_t p = 0; p < kSensorPixels; ++p) {
    for (std::size_t c = 0; c < 3; ++c) ASSERT_EQ(raw[3 * p + c], RawPattern(c * kSensorPixels + p)) << p;
  }
  for (std::size_t i = line; i < raw.size(); ++i) EXPECT_EQ(raw[i], RawPattern(i));
}

TEST_F(RawPlanesTest, NeverPastTheCallersSize) {
  // Two lines asked for, room for one and a half: only what fits is read and packed.
  AskForPlanes(2);
  const std::size_t line = 3 * kSensorPixels;
  // size = 15480 + 7740 = 23220; raw[1] = RawPattern(5160) shows that the first line was packed,
  // and the 64 guard bytes past size keep 0xEE.
  const std::size_t size = line + line / 2;
  Bytes raw(size + 64, 0xEE);
  ASSERT_EQ(ReadRawData(raw.data(), static_cast<std::uint32_t>(size)), 1);
  EXPECT_EQ(raw[1], RawPattern(kSensorPixels));
  for (std::size_t i = size; i < raw.size(); ++i) ASSERT_EQ(raw[i], 0xEE) << i;
  ExpectLockFree();
}

}  // namespace
}  // namespace pw::engine
