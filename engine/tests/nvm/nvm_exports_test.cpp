// The NVM exports against the simulated scanner: whole records, tagged fields, edges, self test, factory set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_session/engine_state.h"
#include "platform/system/clock.h"
#include "pw5150/nvm_data.h"
#include "pw5150/pw5150.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"
#include "transport/command_block.h"

namespace pw::engine {
namespace {

using pw5150::NVMData;
using testing::OpenedEngineTest;

// The first byte is widened to 32 bits before the shift by 24, so bytes 01 02 03 04 give
// 0x01020304 without passing through signed int.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
std::uint16_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// A failed read is recorded as a non-fatal failure along with LastError, and the record is
// returned anyway.
NVMData ReadBack() {
  NVMData record;
  EXPECT_EQ(ReadNVMData(&record), 1) << LastError();
  return record;
}

// The comparison is byte-wise over the whole struct, so reserved bytes and any layout gaps count
// too.
bool Same(const NVMData& a, const NVMData& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fault fails READ(10) of data type 0x69 with sense key 4. The tests below show that the NVM
// read then reports error 2004.
simscanner::CommandFault NvmReadFault() {
  simscanner::CommandFault fault;
  fault.opcode = opcode::kRead10;
  fault.data_type = 0x69;
  fault.sense_key = 4;  // hardware error
  return fault;
}

using NvmExportsTest = OpenedEngineTest;

// The exports have the types callers bind them by, calling convention included.
[[maybe_unused]] constexpr pw5150::ReadNVMDataFn kReadNvm = &ReadNVMData;
// Each initialiser compiles only if the export's signature matches the bound function type
// exactly.
[[maybe_unused]] constexpr pw5150::WriteNVMDataFn kWriteNvm = &WriteNVMData;
[[maybe_unused]] constexpr pw5150::SetNVRAMValueFn kSetNvram = &SetNVRAMValue;
[[maybe_unused]] constexpr pw5150::SendEdgeDataFn kSendEdge = &SendEdgeData;
[[maybe_unused]] constexpr pw5150::CheckNVMDataFn kCheckNvm = &CheckNVMData;
[[maybe_unused]] constexpr pw5150::TestNVMFn kTestNvm = &TestNVM;
[[maybe_unused]] constexpr pw5150::InitializeNVMFn kInitializeNvm = &InitializeNVM;
[[maybe_unused]] constexpr pw5150::ReadQZNVMDataFn kReadQz = &ReadQZNVMData;
[[maybe_unused]] constexpr pw5150::WriteQZNVMDataFn kWriteQz = &WriteQZNVMData;
[[maybe_unused]] constexpr pw5150::ReadEndorserNVMDataFn kReadEndorser = &ReadEndorserNVMData;

// Every converted field must equal the big-endian bytes at its wire offset: RollerCount at 73,
// JamCount at 81 and PowerOffTime at 122.
TEST_F(NvmExportsTest, ReadGivesEveryNumberInHostOrder) {
  const std::vector<std::uint8_t> wire = WireNvm();
  const NVMData nvm = ReadBack();
  // The factory image of the simulated scanner.
  EXPECT_EQ(nvm.BornYear, 2026);
  EXPECT_EQ(nvm.BornMonth, 1);
  EXPECT_EQ(nvm.BornDay, 15);
  EXPECT_EQ(nvm.PowerSavingTime, 15);
  EXPECT_EQ(nvm.PowerOffTime, 240);
  EXPECT_EQ(nvm.VerticalMagnification, 1000);
  EXPECT_EQ(std::string(nvm.SN), kSerial);
  // Every converted field against the device's big-endian bytes.
  EXPECT_EQ(nvm.PadScanCount, Be32(wire, 0));
  EXPECT_EQ(+nvm.RollerCount, Be32(wire, 73));
  EXPECT_EQ(+nvm.JamCount, Be32(wire, 81));
  EXPECT_EQ(nvm.HorizontalMagnification, Be16(wire, 42));
  EXPECT_EQ(nvm.PowerOffTime, Be16(wire, 122));
}

// After the write, the caller's record still equals the copy taken beforehand, even though the
// wire holds big-endian bytes. Reading back gives the same values in host order.
TEST_F(NvmExportsTest, WriteRoundTripsWithoutTouchingTheCallersRecord) {
  NVMData nvm = ReadBack();
  nvm.PadScanCount = 0x01020304;
  nvm.RollerCount = 0xA1B2C3D4;  // unaligned
  nvm.MultifeedCount = 7;
  nvm.LeadingEdgeFletbed = -12;
  nvm.FirstScanYear = 2027;
  nvm.PowerOffTime = 0x1234;
  std::memcpy(nvm.FormalName, "Front Desk 5150", 16);
  const std::uint8_t reserved[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  std::memcpy(nvm.Reserved, reserved, 4);
  const NVMData sent = nvm;

  ASSERT_EQ(WriteNVMData(&nvm), 1) << LastError();
  EXPECT_TRUE(Same(nvm, sent));
  EXPECT_TRUE(Same(ReadBack(), sent));

  const std::vector<std::uint8_t> wire = WireNvm();
  EXPECT_EQ(Be32(wire, 0), 0x01020304u);
  EXPECT_EQ(Be32(wire, 73), 0xA1B2C3D4u);
  // The signed edge goes out as 16-bit two's complement at wire offset 16.
  EXPECT_EQ(static_cast<std::int16_t>(Be16(wire, 16)), -12);
  EXPECT_EQ(Be16(wire, 122), 0x1234);
  // The reserved bytes at 124 are passed through as raw bytes, with no byte swap.
  EXPECT_EQ(std::memcmp(wire.data() + 124, reserved, 4), 0);
}

// SetNVRAMValue by tag: what changes, and the sizes that do not fit are refused before any I/O.
TEST_F(NvmExportsTest, SetNvramValueByTag) {
  // A refused value must leave status 151, error 2005 and the record unchanged. An accepted value
  // must land at its offset in host order: 0x2C, 0x01 at 122 reads back as a power-off time of
  // 300. The formal name takes 16 bytes but refuses 17.
  struct Case {
    const char* what;
    std::uint32_t tag;
    std::vector<std::uint8_t> value;
    int result;
    std::size_t offset;  // where the value lands in NVMData (result 1 and a non-empty value)
  };
  const std::vector<std::uint8_t> name = {'S', 'c', 'a', 'n', 'n', 'e', 'r', ' ', 'R', 'o', 'o', 'm', ' ', '2', 0, 0};
  const Case cases[] = {
      {"power-off time", 16, {0x2C, 0x01}, 1, 122},
      {"first-scan date", 7, {3, 0, 9, 0, 0xEA, 0x07}, 1, 34},
      {"formal name", 1, name, 1, 102},
      {"shorter identify text", 2, {'I', 'D'}, 1, 86},
      {"pre-feed", 14, {1}, 1, 119},
      {"page counters", 8, std::vector<std::uint8_t>(16, 0x11), 1, 0},
      {"formal name one byte too long", 1, std::vector<std::uint8_t>(17, 'x'), 0, 0},
      {"power-saving time of 3 bytes", 10, {1, 2, 3}, 0, 0},
      {"counters beyond their field", 9, std::vector<std::uint8_t>(13, 1), 0, 0},
      {"part of a whole record", 6, std::vector<std::uint8_t>(100, 0), 0, 0},
      {"endorser words of 4 bytes", 13, {1, 2, 3, 4}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NVMData before = ReadBack();
    ClearStatusPairs();
    EXPECT_EQ(SetNVRAMValue(c.value.data(), static_cast<std::uint32_t>(c.value.size()), c.tag), c.result);
    NVMData expected = before;
    if (c.result == 1) {
      // NVMData's own host layout gives the expected record: the value's bytes are copied in at
      // the case's offset.
      std::memcpy(reinterpret_cast<std::uint8_t*>(&expected) + c.offset, c.value.data(), c.value.size());
    } else {
      EXPECT_EQ(LastStatus(), 151u);
      EXPECT_EQ(LastError(), 2005u);
    }
    EXPECT_TRUE(Same(ReadBack(), expected));
  }
  // The last accepted values persist after the loop. The first-scan date case stored the year
  // bytes 0xEA, 0x07, which read back as 2026.
  EXPECT_EQ(ReadBack().PowerOffTime, 300);
  EXPECT_EQ(ReadBack().FirstScanYear, 2026);
}

// Tag 6 with the full record size replaces the whole record. Tag 0 with a null value and a zero
// size clears every byte.
TEST_F(NvmExportsTest, SetNvramValueWholeAndZeroRecords) {
  NVMData whole = ReadBack();
  whole.JamCount = 99;
  whole.ButtonNumber = 4;
  ASSERT_EQ(SetNVRAMValue(&whole, sizeof whole, 6), 1);
  EXPECT_TRUE(Same(ReadBack(), whole));
  ASSERT_EQ(SetNVRAMValue(nullptr, 0, 0), 1);
  EXPECT_TRUE(Same(ReadBack(), NVMData{}));
}

// These tags answer success without sending any command. Tag 0x10011 counts as 17 because only the
// low 16 bits are used.
TEST_F(NvmExportsTest, SetNvramValueTagsThatChangeNothing) {
  const std::uint8_t value[2] = {1, 2};
  const std::uint32_t before = Commands();
  EXPECT_EQ(SetNVRAMValue(value, 2, 17), 1);
  EXPECT_EQ(SetNVRAMValue(value, 2, 11), 1);  // the endorser takes its roller count only whole
  EXPECT_EQ(SetNVRAMValue(value, 2, 0x10000 | 17), 1);  // only the low 16 bits name the tag
  EXPECT_EQ(Commands(), before);
}

// The value is merged into a fresh read of the record, so a failing read stops the call with error
// 2004 before any write.
TEST_F(NvmExportsTest, SetNvramValueWritesNothingWhenTheReadFails) {
  const NVMData before = ReadBack();
  server().InjectFault(NvmReadFault());
  const std::uint8_t minutes[2] = {5, 0};
  EXPECT_EQ(SetNVRAMValue(minutes, 2, 16), 0);
  EXPECT_EQ(LastError(), 2004u);
  EXPECT_TRUE(Same(ReadBack(), before));
}

// The failed read leaves the caller's record all zeros. A null pointer gives error 2005, and once
// the driver is terminated the export reports status 155.
TEST_F(NvmExportsTest, ReadFailureAndMissingScannerAreReported) {
  NVMData nvm;
  server().InjectFault(NvmReadFault());
  EXPECT_EQ(ReadNVMData(&nvm), 0);
  EXPECT_EQ(LastError(), 2004u);
  EXPECT_TRUE(Same(nvm, NVMData{}));
  EXPECT_EQ(ReadNVMData(nullptr), 0);
  EXPECT_EQ(LastError(), 2005u);
  TerminateDriver();
  EXPECT_EQ(ReadNVMData(&nvm), 0);
  EXPECT_EQ(LastStatus(), 155u);
}

// The edge pair depends on the scan method. Method 1 stores 3 and 5 for the front page, method 5
// stores 4 and 6 for the rear page, and method 0 stores -1 and -2 for the flatbed.
TEST_F(NvmExportsTest, EdgePairOfOneScanMethod) {
  const pw5150::EdgeData edge{-1, -2, 3, 4, 5, 6};
  ASSERT_EQ(SendEdgeData(&edge, 1), 1);
  NVMData nvm = ReadBack();
  EXPECT_EQ(nvm.LeadingEgdeADFFrontPage, 3);
  EXPECT_EQ(nvm.SideEdgeADFFrontPage, 5);
  ASSERT_EQ(SendEdgeData(&edge, 5), 1);
  ASSERT_EQ(SendEdgeData(&edge, 0), 1);
  nvm = ReadBack();
  EXPECT_EQ(nvm.LeadingEdgeADFRearPage, 4);
  EXPECT_EQ(nvm.SideEdgeADFRearPage, 6);
  EXPECT_EQ(nvm.LeadingEdgeFletbed, -1);
  EXPECT_EQ(nvm.SideEdgeFletbed, -2);

  // A scan method without an edge pair fails without a status of its own.
  SetStatusPair({7, 77});
  EXPECT_EQ(SendEdgeData(&edge, 2), 0);
  EXPECT_EQ(LastStatus(), 7u);
  EXPECT_EQ(LastError(), 77u);
  EXPECT_TRUE(Same(ReadBack(), nvm));
}

// The caller's serial must match the scanner's exactly, with case counting. A mismatch gives
// status 123 and error 2999.
TEST_F(NvmExportsTest, CheckSerial) {
  pw5150::NVMInitRecord record{};
  std::strcpy(record.SerialNumber, kSerial);
  EXPECT_EQ(CheckNVMData(&record), 1);
  record.SerialNumber[0] = 'n';  // case counts
  ClearStatusPairs();
  EXPECT_EQ(CheckNVMData(&record), 0);
  EXPECT_EQ(LastStatus(), 123u);
  EXPECT_EQ(LastError(), 2999u);

  // Serials that fill all 24 bytes compare within them.
  NVMData nvm = ReadBack();
  std::memset(nvm.SN, 'Q', sizeof nvm.SN);
  ASSERT_EQ(WriteNVMData(&nvm), 1);
  std::memset(record.SerialNumber, 'Q', sizeof record.SerialNumber);
  record.Unused[0] = 'Z';  // what follows the field is not part of the serial
  EXPECT_EQ(CheckNVMData(&record), 1);
}

// TestNVM writes and reads back test data, and the record must end up byte for byte as before.
TEST_F(NvmExportsTest, SelfTestLeavesTheRecordAsItWas) {
  const NVMData before = ReadBack();
  EXPECT_EQ(TestNVM(), 1);
  EXPECT_TRUE(Same(ReadBack(), before));
}

// ByteCount 40 stops before CCDType at 47 and FunctionCode at 54, so both are written as 0; with
// 55 they are taken. Edges survive initialisation, while counters and the first-scan date are
// cleared. The born date comes from the host's local date.
TEST_F(NvmExportsTest, InitializeKeepsEdgesAndTakesTheSerialWhateverTheCount) {
  NVMData nvm = ReadBack();
  nvm.LeadingEdgeFletbed = 21;
  nvm.SideEdgeADFRearPage = -22;
  nvm.PadScanCount = 500;
  nvm.FirstScanYear = 2026;
  ASSERT_EQ(WriteNVMData(&nvm), 1);

  pw5150::NVMInitRecord init{};
  init.ByteCount = 40;  // CCDType (47) and FunctionCode (54) lie beyond it
  std::strcpy(init.SerialNumber, "FACTORY-77");
  init.CCDType = 9;
  init.FunctionCode = 8;
  const platform::SystemTime today = platform::GetLocalTime();
  ASSERT_EQ(InitializeNVM(&init), 1) << LastError();

  const NVMData fresh = ReadBack();
  EXPECT_EQ(std::string(fresh.SN), "FACTORY-77");
  EXPECT_EQ(fresh.CCDType, 0);
  EXPECT_EQ(fresh.FunctionCode, 0);
  EXPECT_EQ(fresh.LeadingEdgeFletbed, 21);
  EXPECT_EQ(fresh.SideEdgeADFRearPage, -22);
  EXPECT_EQ(fresh.PadScanCount, 0u);
  EXPECT_EQ(fresh.FirstScanYear, 0);
  EXPECT_EQ(fresh.BornYear, today.wYear);
  EXPECT_EQ(fresh.BornMonth, today.wMonth);
  // The simulated scanner has power timers (INQUIRY byte 149 bit 2).
  EXPECT_EQ(fresh.PowerSavingTime, 15);
  EXPECT_EQ(fresh.PowerOffTime, 240);

  init.ByteCount = 55;
  ASSERT_EQ(InitializeNVM(&init), 1);
  EXPECT_EQ(ReadBack().CCDType, 9);
  EXPECT_EQ(ReadBack().FunctionCode, 8);
}

// Without OEM or endorser capabilities, the QZ read and write succeed without sending any command
// and leave the buffer's 0x5A bytes as they were.
TEST_F(NvmExportsTest, ModelWithoutOemOrEndorserBlocks) {
  pw5150::QZNVMBlock block;
  std::memset(block.Data, 0x5A, sizeof block.Data);
  const std::uint32_t before = Commands();
  EXPECT_EQ(ReadQZNVMData(&block), 1);
  EXPECT_EQ(WriteQZNVMData(&block), 1);
  EXPECT_EQ(Commands(), before);
  for (std::uint8_t byte : block.Data) ASSERT_EQ(byte, 0x5A);

  pw5150::EndorserNVMData endorser;
  std::memset(&endorser, 0x77, sizeof endorser);
  EXPECT_EQ(ReadEndorserNVMData(&endorser), 1);  // the USB transport answers zeros
  EXPECT_EQ(+endorser.RollerCount, 0u);
  EXPECT_EQ(endorser.SN[0], 0);
}

}  // namespace
}  // namespace pw::engine
