// The small device exports against the simulated scanner: lamp, timers, clock, buttons, panel, profiles, network values, scan-to, learning.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debug_log/debug_log.h"
#include "device_functions/network_value.h"
#include "device_functions/power_commands.h"
#include "device_functions/push_buttons.h"
#include "device_functions/scan_to_commands.h"
#include "platform/registry/key.h"
#include "platform/root.h"
#include "pw5150/device_functions.h"
#include "pw5150/pw5150.h"
#include "scan/scan_job_state.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"
#include "transport/command_block.h"
#include "transport/data_types.h"
#include "support/debug_log_switch.h"

namespace pw::engine {
namespace {

using testing::OpenedEngineTest;
using testing::QualifierOf;
using testing::TestModel;

using DeviceExportsTest = OpenedEngineTest;
using Bytes = std::vector<std::uint8_t>;

// The exports have the types callers bind them by, calling convention included.
[[maybe_unused]] constexpr pw5150::GetLightStatusFn kGetLightStatus = &GetLightStatus;
[[maybe_unused]] constexpr pw5150::SetPowerSaveTimeFn kSetPowerSaveTime = &SetPowerSaveTime;
[[maybe_unused]] constexpr pw5150::InitialButtonFn kInitialButton = &InitialButton;
[[maybe_unused]] constexpr pw5150::ReadPushButtonFn kReadPushButton = &ReadPushButton;
[[maybe_unused]] constexpr pw5150::WriteNetworkValueFn kWriteNetworkValue = &WriteNetworkValue;
[[maybe_unused]] constexpr pw5150::ReadNetworkValueFn kReadNetworkValue = &ReadNetworkValue;
[[maybe_unused]] constexpr pw5150::ReadScanProfileListInfoFn kReadProfileInfo = &ReadScanProfileListInfo;
[[maybe_unused]] constexpr pw5150::GetLCD_StringFn kGetLcd = &GetLCD_String;
[[maybe_unused]] constexpr pw5150::DetectOtherAccessoriesFn kDetectOther = &DetectOtherAccessories;

// A fault the simulated scanner raises on commands for the given data type, with sense key 4. The
// tests use it to make one export fail.
simscanner::CommandFault HardwareFault(std::uint8_t data_type) {
  simscanner::CommandFault fault;
  fault.data_type = data_type;
  fault.sense_key = 4;
  return fault;
}

// Status reads 0 while off, 2 while warming, and 1 once ready. The loop polls up to ten times
// until the simulated warm-up ends.
TEST_F(DeviceExportsTest, LampCommandsAndStatus) {
  std::uint8_t status = 0xEE;
  ASSERT_EQ(GetLightStatus(&status), 1);
  EXPECT_EQ(status, 0);  // off at power-on

  ASSERT_EQ(LampOn(), 1);
  EXPECT_EQ(server().Status().lamp, "warming");
  ASSERT_EQ(GetLightStatus(&status), 1);
  EXPECT_EQ(status, 2);
  for (int poll = 0; poll < 10 && status != 1; ++poll) ASSERT_EQ(GetLightStatus(&status), 1);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(LampDim(), 1);
  EXPECT_EQ(server().Status().lamp, "dim");
  ASSERT_EQ(LampOff(), 1);
  EXPECT_EQ(server().Status().lamp, "off");
  EXPECT_EQ(LastError(), 0u);
}

// The lamp exports answer 1 even when their command failed. The failure shows only through
// GetScannerStatusEx's error or through LastError.
TEST_F(DeviceExportsTest, LampExportsAnswerOneButLeaveTheFailure) {
  server().Unplug();
  EXPECT_EQ(LampOn(), 1);
  std::uint32_t error = 0;
  ASSERT_EQ(GetScannerStatusEx(nullptr, nullptr, nullptr, &error), 1);
  EXPECT_NE(error, 0u);

  // Clears the recorded status so the following LastError reflects only GetLightStatus.
  ClearStatusPairs();
  std::uint8_t status = 0xEE;
  EXPECT_EQ(GetLightStatus(&status), 1);
  EXPECT_NE(LastError(), 0u);

  // Without an open scanner at all.
  TerminateDriver();
  // Once the scanner is closed, LampOff still answers 1 but records the not-connected status.
  ClearStatusPairs();
  EXPECT_EQ(LampOff(), 1);
  EXPECT_EQ(LastStatus(), kPairNotConnected.status);
}

TEST_F(DeviceExportsTest, TimersReachTheDevice) {
  ASSERT_EQ(SetPowerSaveTime(30), 1);
  EXPECT_EQ(server().Status().power_saving_minutes, 30);
  // SetPowerSaveTime and SetPowerSavingTime both land in the device's power-saving minutes.
  ASSERT_EQ(SetPowerSavingTime(45), 1);
  EXPECT_EQ(server().Status().power_saving_minutes, 45);
  ASSERT_EQ(SendPowerOffTime(0x0102), 1);
  EXPECT_EQ(server().Status().power_off_minutes, 0x0102);

  // The wire: two big-endian bytes, qualifier 0.
  auto& io = recorder();
  const TestModel model({0});
  ASSERT_TRUE(device_functions::SendTimerMinutes({io, model}, data_type::kPowerSaveTime, 30));
  const auto sends = io.Of(opcode::kSend10, data_type::kPowerSaveTime);
  ASSERT_EQ(sends.size(), 1u);
  // 30 minutes goes out high byte first as 0x00 0x1E.
  EXPECT_EQ(sends[0].sent, (Bytes{0x00, 0x1E}));
  EXPECT_EQ(QualifierOf(sends[0].block), 0);
}

TEST_F(DeviceExportsTest, TimerFailureIsReported) {
  server().InjectFault(HardwareFault(data_type::kPowerOffTime));
  // Each injected fault makes its timer export answer 0 and leaves LastError set.
  EXPECT_EQ(SendPowerOffTime(10), 0);
  EXPECT_NE(LastError(), 0u);
  server().InjectFault(HardwareFault(data_type::kPowerSaveTime));
  EXPECT_EQ(SetPowerSavingTime(10), 0);
}

TEST_F(DeviceExportsTest, ClockAndScanToTestOnlyOnModelsThatHaveThem) {
  // This model has neither: the exports answer 1 without a command.
  const std::uint32_t before = Commands();
  // Commands() counts the commands sent. Equal values before and after prove these exports
  // exchanged nothing with the device.
  EXPECT_EQ(SendDateTime(), 1);
  std::array<std::uint8_t, 36> command;
  command.fill(0xEE);
  EXPECT_EQ(ScanToTestCommand(command.data()), 1);
  // The first byte still holds its 0xEE preset, so ScanToTestCommand wrote nothing into the
  // buffer.
  EXPECT_EQ(command[0], 0xEE);
  EXPECT_EQ(ReadScanToTestData(static_cast<std::uint32_t>(command.size()), command.data()), 1);
  EXPECT_EQ(Commands(), before);

  auto& io = recorder();
  const TestModel clock({59, 60, 0});
  platform::SystemTime time{};
  time.wYear = 2016;
  time.wMonth = 1;
  time.wDay = 2;
  time.wHour = 3;
  time.wMinute = 4;
  time.wSecond = 5;
  ASSERT_TRUE(device_functions::SendClock({io, clock}, time));
  const auto sends = io.Of(opcode::kSend10, data_type::kDateTime);
  ASSERT_EQ(sends.size(), 1u);
  // 2016 is 0x07E0, so the year takes four big-endian bytes, 00 00 07 E0. Month, day, hour, minute
  // and second follow as one byte each.
  EXPECT_EQ(sends[0].sent, (Bytes{0x00, 0x00, 0x07, 0xE0, 1, 2, 3, 4, 5}));

  // The scan-to command's first number comes back in host order.
  io.after_read = [](const CommandBlock& block, std::uint8_t* buffer, std::uint32_t) {
    // The hook puts wire bytes 01 02 03 04 into the reply. ReadScanToCommand turns them so a host
    // uint32 copied from the buffer reads 0x01020304.
    if (block[2] == data_type::kDateTime) {
      const std::uint8_t wire[4] = {0x01, 0x02, 0x03, 0x04};
      std::memcpy(buffer, wire, 4);
    }
  };
  ASSERT_TRUE(device_functions::ReadScanToCommand({io, clock}, command.data()));
  std::uint32_t first = 0;
  std::memcpy(&first, command.data(), 4);
  EXPECT_EQ(first, 0x01020304u);
  // The scan-to command is read under the date-time data type: 36 bytes with qualifier 0.
  const auto reads = io.Of(opcode::kRead10, data_type::kDateTime);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].read_length, 36u);
  EXPECT_EQ(QualifierOf(reads[0].block), 0);
  ASSERT_TRUE(device_functions::ReadScanToData({io, clock}, 20, command.data()));
  // ReadScanToData reads under the power-off time data type, with the caller's length of 20.
  EXPECT_EQ(io.Of(opcode::kRead10, data_type::kPowerOffTime).at(0).read_length, 20u);
}

TEST_F(DeviceExportsTest, InitialButtonFromInquiry) {
  pw5150::ButtonInfo info;
  // Filling with 0xEE makes any field InitialButton leaves unset stand out.
  std::memset(&info, 0xEE, sizeof info);
  ASSERT_EQ(InitialButton(&info), 1);
  EXPECT_EQ(+info.ButtonMode, 3u);
  EXPECT_EQ(+info.ButtonCount, 2);  // the simulated scanner's two buttons
  for (std::uint8_t b : info.Reserved) EXPECT_EQ(b, 0);

  // A unit whose INQUIRY byte 50 lacks bit 6 has an all-zero record.
  auto& io = recorder();
  io.after_read = [](const CommandBlock& block, std::uint8_t* buffer, std::uint32_t length) {
    // Only replies long enough to hold byte 50 are altered. Clearing 0x40 removes bit 6.
    if (block[0] == opcode::kInquiry && length > 50) buffer[50] &= ~0x40;
  };
  const TestModel model({0});
  std::memset(&info, 0xEE, sizeof info);
  ASSERT_TRUE(device_functions::ReadButtonInfo({io, model}, info));
  const pw5150::ButtonInfo zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);

  server().Unplug();
  // With the device unplugged, InitialButton answers 0 and leaves LastError set.
  EXPECT_EQ(InitialButton(&info), 0);
  EXPECT_NE(LastError(), 0u);
}

TEST_F(DeviceExportsTest, ReadPushButtonReportsAPress) {
  ASSERT_TRUE(server().PressButton(2, true));
  pw5150::ButtonStatus status{};
  bool seen = false;
  for (int poll = 0; poll < 500 && !seen; ++poll) {  // generous: the report comes at a later poll
    std::memset(&status, 0xEE, sizeof status);
    ASSERT_EQ(ReadPushButton(&status), 1) << LastError();
    // A nonzero first report byte marks a press. The Reserved bytes must stay zero on every poll,
    // not only the last.
    seen = status.Report[0] != 0;
    for (std::uint8_t b : status.Reserved) ASSERT_EQ(b, 0);
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(status.Report[0] & 0xC0, 0xC0);  // an event, long press
  // The second report byte carries the number of the pressed button, 2.
  EXPECT_EQ(status.Report[1], 2);
}

TEST_F(DeviceExportsTest, ReadPushButtonDuringAJobAnswersZerosWithoutTheDevice) {
  ASSERT_TRUE(server().PressButton(3));
  // While this flag is set, ReadPushButton answers 1 with an all-zero status and sends no command,
  // so the press stays pending on the device.
  Job().APJobWorking = true;
  const std::uint32_t before = Commands();
  pw5150::ButtonStatus status;
  std::memset(&status, 0xEE, sizeof status);
  EXPECT_EQ(ReadPushButton(&status), 1);
  const pw5150::ButtonStatus zero{};
  EXPECT_EQ(std::memcmp(&status, &zero, sizeof status), 0);
  EXPECT_EQ(Commands(), before);
  EXPECT_EQ(server().Status().pending_buttons, 1u);  // still there for the poll after the job
  // Clearing the flag keeps later tests from seeing a running job.
  Job().APJobWorking = false;
}

TEST_F(DeviceExportsTest, ReadPushButtonOnAGoneDeviceFails) {
  server().Unplug();
  pw5150::ButtonStatus status;
  EXPECT_EQ(ReadPushButton(&status), 0);
  EXPECT_NE(LastError(), 0u);
}

TEST_F(DeviceExportsTest, LedNumberRoundTrip) {
  ASSERT_EQ(SetLEDNumber(7), 1);
  std::uint8_t number = 0;
  ASSERT_EQ(ReadLEDNumber(&number), 1);
  EXPECT_EQ(number, 7);
}

TEST_F(DeviceExportsTest, ScanProfileList) {
  ASSERT_EQ(InitializeScanProfileList(), 1);
  const Bytes profiles = {'h', 'e', 'a', 'd', 0, 'o', 'n', 'e', 0};
  ASSERT_EQ(WriteScanProfileList(profiles.data(), static_cast<std::uint32_t>(profiles.size())), 1);
  pw5150::ScanProfileListInfo info{};
  ASSERT_EQ(ReadScanProfileListInfo(&info), 1);
  // Value[0] is the written list's size, 9 bytes. Value[1] and Value[2] are the 4096 and 1 that
  // the simulated scanner reports.
  EXPECT_EQ(+info.Value[0], profiles.size());  // host order
  EXPECT_EQ(+info.Value[1], 4096u);
  EXPECT_EQ(+info.Value[2], 1u);
  Bytes back(profiles.size());
  ASSERT_EQ(ReadScanProfileList(back.data(), static_cast<std::uint32_t>(back.size())), 1);
  EXPECT_EQ(back, profiles);

  // Initializing again empties the list, so the reported size falls back to 0.
  ASSERT_EQ(InitializeScanProfileList(), 1);
  ASSERT_EQ(ReadScanProfileListInfo(&info), 1);
  EXPECT_EQ(+info.Value[0], 0u);
}

TEST_F(DeviceExportsTest, NetworkValuesRoundTrip) {
  // Type 1 passes through as bytes; type 6 is a number in host order on both sides.
  const Bytes address = {192, 168, 1, 20, 0, 1};
  ASSERT_EQ(WriteNetworkValue(1, static_cast<std::uint32_t>(address.size()), address.data()), 1);
  Bytes back(address.size());
  ASSERT_EQ(ReadNetworkValue(1, static_cast<std::uint32_t>(back.size()), back.data()), 1);
  EXPECT_EQ(back, address);

  const std::uint32_t number = 0x12345678;
  ASSERT_EQ(WriteNetworkValue(6, 4, &number), 1);
  std::uint32_t read = 0;
  ASSERT_EQ(ReadNetworkValue(6, 4, &read), 1);
  EXPECT_EQ(read, number);

  // Another type keeps its bytes as given, 32-bit numbers included.
  ASSERT_EQ(WriteNetworkValue(9, 4, &number), 1);
  ASSERT_EQ(ReadNetworkValue(9, 4, &read), 1);
  EXPECT_EQ(read, number);
}

TEST_F(DeviceExportsTest, NetworkNumberNeverSendsMoreThanItHolds) {
  auto& io = recorder();
  struct Case {
    std::uint32_t length;
    bool ok;
    std::size_t sent;
  };
  const std::uint8_t value[8] = {0x78, 0x56, 0x34, 0x12, 0xA1, 0xA2, 0xA3, 0xA4};
  // The value bytes read as the host number 0x12345678 on a little-endian host. A length of 4 or 8
  // sends only those 4 bytes, high byte first. A length of 2 is too short to hold the number, so
  // nothing is sent and the parameter error is recorded.
  for (const Case c : {Case{4, true, 4}, Case{8, true, 4}, Case{2, false, 0}}) {
    // Each case starts with no recorded exchanges and no status, so its checks see only its own
    // call.
    io.exchanges.clear();
    ClearStatusPairs();
    EXPECT_EQ(device_functions::WriteNetworkValueTo(io, 6, c.length, value), c.ok) << c.length;
    const auto sends = io.Of(opcode::kSend10, data_type::kNetworkValue);
    if (!c.ok) {
      EXPECT_TRUE(sends.empty());
      EXPECT_EQ(LastError(), kPairParameter.error);
      continue;
    }
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].sent, (Bytes{0x12, 0x34, 0x56, 0x78}));
    // The network value's type travels in the command block as its qualifier.
    EXPECT_EQ(QualifierOf(sends[0].block), 6);
  }
}

TEST_F(DeviceExportsTest, NetworkValueFailuresAndRefusals) {
  // The device refuses a type it does not know; the export reports it.
  std::uint8_t byte = 1;
  EXPECT_EQ(WriteNetworkValue(5, 1, &byte), 0);
  EXPECT_NE(LastError(), 0u);
  // A null buffer fails with the parameter error.
  EXPECT_EQ(ReadNetworkValue(1, 4, nullptr), 0);
  EXPECT_EQ(LastError(), kPairParameter.error);
}

// A network value may be a Wi-Fi key: the debug log names its type and length, never its bytes.
TEST_F(DeviceExportsTest, NetworkValuesStayOutOfTheDebugLog) {
  const std::filesystem::path folder = platform::AreaFolder(platform::Area::Logs) / "devicefn-log";
  // Restarts the log into its own folder at level 9, so even the most detailed lines are written.
  ASSERT_NO_FATAL_FAILURE(pw::engine::testing::RestartDebugLogInto(folder, 9));

  const std::string secret = "Sw0rdf1sh!";
  ASSERT_EQ(WriteNetworkValue(4, static_cast<std::uint32_t>(secret.size()), secret.data()), 1);
  std::string back(secret.size(), '\0');
  ASSERT_EQ(ReadNetworkValue(4, static_cast<std::uint32_t>(back.size()), back.data()), 1);
  EXPECT_EQ(back, secret);
  StopDebugLog();

  std::ifstream in(folder / "CVDrv.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  // The line names the type and the 10-byte length of the value.
  EXPECT_NE(log.find("  Type 4, Legnth 10"), std::string::npos) << log;
  EXPECT_EQ(log.find(secret), std::string::npos);
  EXPECT_EQ(log.find("53 77 30 72"), std::string::npos);  // nor as a dump
}

TEST_F(DeviceExportsTest, LearningInfraredAndUltrasonicTransfers) {
  const Bytes learning = {1, 2, 3, 4, 5};
  ASSERT_EQ(SendLearningStatus(static_cast<std::uint32_t>(learning.size()), learning.data()), 1);
  Bytes back(learning.size());
  ASSERT_EQ(ReadLearningStatus(static_cast<std::uint32_t>(back.size()), back.data()), 1);
  EXPECT_EQ(back, learning);

  EXPECT_EQ(EraseIRBaseValue(), 1);

  Bytes raw(300, 0xEE);
  ASSERT_EQ(ReadUltraSonicRawData(raw.data(), static_cast<std::uint32_t>(raw.size())), 1);
  // The 0xEE preset means every checked byte came from the read. The simulated data follows
  // (i*13+91) mod 251; byte 1, for example, is 13+91 = 104.
  for (std::size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(raw[i], (i * 13 + 91) % 251) << i;

  // A failed read leaves the buffer zeroed.
  server().InjectFault(HardwareFault(data_type::kUltrasonicRaw));
  raw.assign(16, 0xEE);
  // The read fails and answers 0.
  EXPECT_EQ(ReadUltraSonicRawData(raw.data(), 16), 0);
  EXPECT_EQ(raw, Bytes(16, 0));
}

// These exports answer fixed values with no scanner opened: 13 of the cases answer 0 and 4 answer
// 1.
TEST(InactiveExports, AnswerTheirConstants) {
  struct Case {
    const char* name;
    int result;
    int expected;
  };
  std::uint8_t buffer[8];
  // Each call runs while the array is built, in order, and its result is stored beside its
  // expected constant.
  const Case cases[] = {
      {"GetRawDataInfo", GetRawDataInfo(buffer), 0},
      {"ReadCaliFormat", ReadCaliFormat(buffer), 0},
      {"ReadPRNURaw", ReadPRNURaw(buffer, buffer), 0},
      {"DetectFirmwareStatus", DetectFirmwareStatus(buffer), 0},
      {"DownLoadFirmware", DownLoadFirmware(buffer), 0},
      {"ReadAsicRegister", ReadAsicRegister(1, buffer), 0},
      {"WriteAsicRegister", WriteAsicRegister(1, 2), 0},
      {"SendAsicRegister", SendAsicRegister(1, 2), 1},
      {"DoPaperFeed", DoPaperFeed(), 0},
      {"LeadingSideEdge", LeadingSideEdge(buffer, buffer), 0},
      {"SetConvolution", SetConvolution(1, 2, 3, 4, 5, 6), 0},
      {"SetLCD_String", SetLCD_String("a", "b"), 0},
      {"SaveFirmDebug", SaveFirmDebug(), 0},
      {"SendOpticalUnitControl", SendOpticalUnitControl(1), 0},
      {"CheckPushButton", CheckPushButton(buffer), 1},
      {"ResetPushButton", ResetPushButton(), 1},
      {"FlatbedTransLightSwitch", FlatbedTransLightSwitch(1), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;

  char first[4] = "abc";
  char second[4] = "def";
  // GetLCD_String answers 1 and empties both strings by putting a terminator in their first byte.
  EXPECT_EQ(GetLCD_String(first, second), 1);
  EXPECT_EQ(first[0], '\0');
  EXPECT_EQ(second[0], '\0');
  std::memset(buffer, 0xEE, sizeof buffer);
  // The last of the six given bytes is zeroed while the seventh keeps 0xEE, so the write stays
  // within the given length.
  EXPECT_EQ(DetectOtherAccessories(buffer, 6), 1);
  EXPECT_EQ(buffer[5], 0);
  EXPECT_EQ(buffer[6], 0xEE);
}

}  // namespace
}  // namespace pw::engine
