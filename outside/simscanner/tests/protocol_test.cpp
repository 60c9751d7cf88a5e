// The command protocol of the simulated PW5150 over its socket: identity, INQUIRY,
// the data-type table, sense data, lamp, NVRAM, timers, calibration, stores, buttons
// and the cable's own checks.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/root.h"
#include "platform/win_error.h"
#include "sim_fixture.h"

namespace pw::simscanner::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
std::uint32_t Be32(const Bytes& b, std::size_t at) { return std::uint32_t{Be16(b, at)} << 16 | Be16(b, at + 2); }

class ProtocolTest : public SimTest {};

TEST_F(ProtocolTest, HelloPortInfoAndControlRequestsIdentifyTheDevice) {
  auto hello = client().Call(wire::Op::Hello);
  ASSERT_TRUE(hello && hello->header.status == 0 && hello->payload.size() == sizeof(wire::DeviceInfo));
  wire::DeviceInfo info;
  std::memcpy(&info, hello->payload.data(), sizeof info);
  EXPECT_EQ(info.vendor_id, 0xF0E5);
  EXPECT_EQ(info.product_id, 0x5150);
  EXPECT_EQ(std::u16string(info.serial), u"SIM0001");

  auto port = client().Call(wire::Op::PortInfo);
  ASSERT_TRUE(port && port->payload.size() == sizeof(wire::PortInfo));
  wire::PortInfo pinfo;
  std::memcpy(&pinfo, port->payload.data(), sizeof pinfo);
  EXPECT_EQ(pinfo.connected, 1);
  EXPECT_EQ(pinfo.speed, static_cast<std::uint8_t>(wire::Speed::High));

  const struct {
    wire::ControlSetup setup;
    std::uint32_t status;
    std::size_t size;
  } controls[] = {
      {{0xC0, 0x0C, 142, 0, 1}, 0, 1},                      // the host's connection probe
      {{0x80, 0x06, 0x0100, 0, 18}, 0, 18},                 // device descriptor
      {{0x80, 0x00, 0, 0, 2}, 0, 2},                        // GET_STATUS
      {{0xC0, 0x33, 0, 0, 4}, win::ERROR_GEN_FAILURE, 0},   // unknown: the pipe stalls
  };
  for (const auto& c : controls) {
    Bytes payload(sizeof c.setup);
    std::memcpy(payload.data(), &c.setup, sizeof c.setup);
    auto reply = client().Call(wire::Op::Control, payload);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.status, c.status) << int(c.setup.request);
    EXPECT_EQ(reply->payload.size(), c.size) << int(c.setup.request);
  }
}

TEST_F(ProtocolTest, InquiryAnswersEveryLengthWithThePw5150Values) {
  const Bytes full = Ok(InquiryBlock(160), 160);
  EXPECT_EQ(Ok(InquiryBlock(5), 5), Bytes(full.begin(), full.begin() + 5));
  EXPECT_EQ(Ok(InquiryBlock(96), 96), Bytes(full.begin(), full.begin() + 96));
  EXPECT_EQ(full[4] + 5, 160);  // additional length covers all 160 bytes
  EXPECT_EQ(std::string(full.begin() + 16, full.begin() + 22), "PW5150");
  const struct {
    std::size_t byte;
    std::uint8_t value;
  } values[] = {
      {38, 6},       // 600 dpi
      {50, 0x47},    // X/Y may differ; window and gamma kept; buttons
      {60, 0x43},    // three channels, bit depths checked
      {61, 0x92},    // 1, 8 and 16 bits
      {62, 0xC4},    // flatbed, feeder, duplex
      {92, 2},       // two buttons
      {143, 1},      // one line per side interleaved
      {149, 0x05},   // power timers
  };
  for (const auto& v : values) EXPECT_EQ(full[v.byte], v.value) << "byte " << v.byte;
  EXPECT_EQ(Be16(full, 89), 600);
  EXPECT_EQ(Be16(full, 81), 2580);  // the glass
  EXPECT_EQ(Be16(full, 85), 2565);  // the feeder's guides, 8.55 inches

  EXPECT_EQ(Asc(Fails(InquiryBlock(96, 1), 96)), 0x2500);  // one logical unit only
}

TEST_F(ProtocolTest, DataTypeTableRefusesWhatTheDeviceDoesNotTake) {
  const struct {
    const char* what;
    std::array<std::uint8_t, 10> cdb;
    std::uint32_t read;
    Bytes out;
    std::uint16_t asc;  // 0: success
  } cases[] = {
      {"NVRAM read", ReadBlock(0x69, 0x0A0D, 128), 128, {}, 0},
      {"NVRAM read, wrong length", ReadBlock(0x69, 0x0A0D, 64), 64, {}, 0x1A00},
      {"OEM block read", ReadBlock(0x69, 240, 160), 160, {}, 0},
      {"NVRAM read, bad qualifier", ReadBlock(0x69, 7, 128), 128, {}, 0x2600},
      {"unknown data type", ReadBlock(0x55, 0x0A0D, 4), 4, {}, 0x2600},
      {"accessory status", ReadBlock(0x64, 0x0A0D, 8), 8, {}, 0},
      {"lamp command out of range", SendBlock(0xA0, 0, 1), 0, {7}, 0x2600},
      {"gamma table", SendBlock(0x81, 1, 256), 0, Bytes(256, 9), 0},
      {"gamma table of 512 bytes", SendBlock(0x81, 1, 512), 0, Bytes(512, 9), 0x1A00},
      {"gamma table, channel 3", SendBlock(0x81, 3, 256), 0, Bytes(256, 9), 0x2600},
      {"colour matrix", SendBlock(0x83, 0, 18), 0, Bytes(18, 0), 0},
      {"concern area of one item", SendBlock(0x8C, 0, 12), 0, {0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 9}, 0},
      {"concern area, count disagrees", SendBlock(0x8C, 0, 12), 0, {0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 9}, 0x1A00},
      {"button slot 1", ReadBlock(0xB3, 1, 32), 32, {}, 0},
      {"button slot 2", ReadBlock(0xB3, 2, 32), 32, {}, 0x2600},
      {"network value of an unknown type", ReadBlock(0xA7, 99, 4), 4, {}, 0x2600},
      {"status word", ReadBlock(0x42, 0x0A0D, 4), 4, {}, 0},
      {"image before any window", ReadBlock(0x00, 0x0A0D, 100), 100, {}, 0x2C02},
      {"SCAN before any window", SimpleBlock(0x1B), 0, {}, 0x2C02},
      {"unknown opcode", SimpleBlock(0x99), 0, {}, 0x2000},
      {"object position", SimpleBlock(0x31, 1), 0, {}, 0},
      {"tagged value, zero length", SendBlock(0xD2, 11, 0), 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandResult r = client().Command(c.cdb, c.read, c.out);
    ASSERT_TRUE(r.transport_ok);
    EXPECT_EQ(r.data.size(), c.read);  // the data phase is whole, success or not
    if (c.asc == 0) {
      EXPECT_EQ(r.status, 0) << std::hex << Asc(client().Sense());
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(Asc(client().Sense()), c.asc);
    }
  }
}

TEST_F(ProtocolTest, SenseDataIsKeptForOneRequestSenseAndDecodes) {
  Fails(SimpleBlock(0x99));
  // REQUEST SENSE of 22 and of 32 bytes both carry the code; the first clears it.
  server().InjectFault(SenseFault(0x00, 0x3, 0x8001));
  ASSERT_EQ(client().Command(SimpleBlock(0x00)).status, 2);
  const Bytes sense = client().Sense(22);
  ASSERT_EQ(sense.size(), 22u);
  EXPECT_EQ(sense[0] & 0x7F, 0x70);
  EXPECT_EQ(sense[2] & 0x0F, 0x3);
  EXPECT_EQ(Asc(sense), 0x8001);
  EXPECT_EQ(Asc(client().Sense(32)), 0x0000);
  // Another command discards a sense nobody asked for.
  Fails(SimpleBlock(0x99));
  Ok(SimpleBlock(0x00));
  EXPECT_EQ(Asc(client().Sense()), 0x0000);
}

TEST_F(ProtocolTest, LampWarmsUpOverStatusReadsAndSwitches) {
  const auto lamp = [&] { return Ok(ReadBlock(0xA0, 0x0A0D, 1), 1).at(0); };
  EXPECT_EQ(lamp(), 0);
  Ok(SendBlock(0xA0, 0, 1), 0, {1});
  EXPECT_EQ(lamp(), 2);
  EXPECT_EQ(lamp(), 2);
  EXPECT_EQ(lamp(), 1);
  Ok(SendBlock(0xA0, 0, 1), 0, {5});  // dim stays usable
  EXPECT_EQ(lamp(), 1);
  Ok(SendBlock(0xA0, 0, 1), 0, {0});
  EXPECT_EQ(lamp(), 0);
}

TEST_F(ProtocolTest, NvramIsWrittenWholeAndKeptAcrossRestarts) {
  Bytes nvram = Ok(ReadBlock(0x69, 0x0A0D, 128), 128);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&nvram[46])), "SIM0001");
  EXPECT_EQ(Be16(nvram, 70), 15);    // power saving
  EXPECT_EQ(Be16(nvram, 122), 240);  // power off
  for (std::uint16_t qualifier : {0, 2, 17, 18, 19, 20}) {
    nvram[102] = static_cast<std::uint8_t>('A' + qualifier % 26);
    nvram[127] = static_cast<std::uint8_t>(qualifier);
    Ok(SendBlock(0x85, qualifier, 128), 0, nvram);
    EXPECT_EQ(Ok(ReadBlock(0x69, 0x0A0D, 128), 128), nvram);
  }
  Bytes oem(160, 0x5A);
  Ok(SendBlock(0x85, 240, 160), 0, oem);
  Fails(SendBlock(0x85, 240, 128), 0, Bytes(128, 0));

  client_.reset();
  server_.reset();
  server_ = std::make_unique<SimServer>();
  client_.emplace(std::move(*WireClient::Connect("SIM0001")));
  EXPECT_EQ(Ok(ReadBlock(0x69, 0x0A0D, 128), 128), nvram);
  EXPECT_EQ(Ok(ReadBlock(0x69, 240, 160), 160), oem);
}

TEST_F(ProtocolTest, PowerTimersGoToNvramAndIdleTimeSleepsThenSwitchesOff) {
  Ok(SendBlock(0xA2, 0, 2), 0, {0x00, 0x1E});  // 30 minutes
  Ok(SendBlock(0xA9, 0, 2), 0, {0x00, 0x3C});  // 60 minutes
  const Bytes nvram = Ok(ReadBlock(0x69, 0x0A0D, 128), 128);
  EXPECT_EQ(Be16(nvram, 70), 30);
  EXPECT_EQ(Be16(nvram, 122), 60);

  WarmUp();
  server().AdvanceIdle(29);
  EXPECT_FALSE(server().Status().sleeping);
  server().AdvanceIdle(1);
  EXPECT_TRUE(server().Status().sleeping);
  EXPECT_EQ(Ok(ReadBlock(0xA0, 0x0A0D, 1), 1).at(0), 0);  // asleep: lamp off; the command woke it
  EXPECT_FALSE(server().Status().sleeping);
  server().AdvanceIdle(60);
  EXPECT_FALSE(server().Status().plugged);
  EXPECT_FALSE(client().Call(wire::Op::Hello).has_value());  // its connection is gone
  server().Replug();
  EXPECT_TRUE(server().Status().plugged);
}

TEST_F(ProtocolTest, CalibrationFormatImageShadingAndDeviceStep) {
  WindowSpec spec;
  spec.pixels = 2544;
  SetWindow(spec);
  const Bytes format = Ok(ReadBlock(0x60, 0x0A0D, 32), 32);
  const std::uint32_t width = Be16(format, 0);
  EXPECT_EQ(width, 2544u);
  EXPECT_EQ(format[2], 1);
  const std::uint32_t lines = format[3];
  EXPECT_EQ(format[5] & 0x01, 0x01);
  EXPECT_EQ(Be16(format, 9), 240);
  const Bytes image = Ok(ReadBlock(0x62, 0x0A0D, width * lines), width * lines);
  for (std::uint8_t v : image) ASSERT_TRUE(v >= 200 && v <= 230);
  Fails(ReadBlock(0x61, 0x0A0D, width * lines - 1), width * lines - 1);
  for (std::uint16_t plane : {0, 1, 2}) Ok(SendBlock(0x82, plane, 2 * width), 0, Bytes(2 * width, 0x40));
  EXPECT_EQ(Asc(Fails(SendBlock(0x82, 0, 2 * width - 2), 0, Bytes(2 * width - 2, 0))), 0x1A00);

  // The device's own calibration: busy for two polls, then done and remembered.
  EXPECT_EQ(Ok(ReadBlock(0xAD, 0x0A0D, 64), 64).at(25), 0);
  Ok(SendBlock(0x60, 0, 4), 0, Bytes(4, 0));
  EXPECT_EQ(Ok(ReadBlock(0x6D, 0x0A0D, 4), 4).at(0), 1);
  EXPECT_EQ(Ok(ReadBlock(0x6D, 0x0A0D, 4), 4).at(0), 1);
  EXPECT_EQ(Ok(ReadBlock(0x6D, 0x0A0D, 4), 4).at(0), 0);
  EXPECT_EQ(Ok(ReadBlock(0xAD, 0x0A0D, 64), 64).at(25), 1);
  EXPECT_TRUE(server().Status().calibrated);
}

TEST_F(ProtocolTest, StoresGiveBackWhatWasSent) {
  // Network value type 4 (device name), padded to the length asked for.
  Ok(SendBlock(0xA7, 4, 6), 0, {'S', 'C', 'A', 'N', '1', 0});
  const Bytes name = Ok(ReadBlock(0xA7, 4, 14), 14);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data())), "SCAN1");
  // Profiles: information, list, initialisation.
  Ok(SendBlock(0xA6, 1, 5), 0, {1, 2, 3, 4, 5});
  EXPECT_EQ(Be32(Ok(ReadBlock(0xA6, 0, 12), 12), 0), 5u);
  EXPECT_EQ(Ok(ReadBlock(0xA6, 1, 5), 5), (Bytes{1, 2, 3, 4, 5}));
  Ok(SendBlock(0xA6, 2, 8), 0, Bytes(8, 0));
  EXPECT_EQ(Be32(Ok(ReadBlock(0xA6, 0, 12), 12), 0), 0u);
  // LED number comes back in byte 6; tagged values by tag.
  Ok(SendBlock(0xA4, 0, 8), 0, {7, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Ok(ReadBlock(0xA1, 0x0A0D, 16), 16).at(6), 7);
  Ok(SendBlock(0xD2, 0x1234, 4), 0, {9, 8, 7, 6});
  EXPECT_EQ(Ok(ReadBlock(0xD2, 0x1234, 4), 4), (Bytes{9, 8, 7, 6}));
  EXPECT_EQ(Ok(ReadBlock(0xD2, 0x1235, 2), 2), (Bytes{0, 0}));
  // Flash: written and read sequentially; each other command starts over.
  Bytes flash(40000);
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>(i * 7);
  Ok(SendBlock(0x86, 3, 32768), 0, Bytes(flash.begin(), flash.begin() + 32768));
  Ok(SendBlock(0x86, 3, 40000 - 32768), 0, Bytes(flash.begin() + 32768, flash.end()));
  Ok(ReadBlock(0x6A, 0x0A0D, 40), 40);
  Bytes back = Ok(ReadBlock(0x6B, 0x0A0D, 32768, 3), 32768);
  const Bytes rest = Ok(ReadBlock(0x6B, 0x0A0D, 40000 - 32768, 3), 40000 - 32768);
  back.insert(back.end(), rest.begin(), rest.end());
  EXPECT_EQ(back, flash);
}

TEST_F(ProtocolTest, ButtonPressesArriveOnTheInterruptPipe) {
  auto buttons = WireClient::Connect("SIM0001");
  ASSERT_TRUE(buttons);
  auto idle = buttons->Call(wire::Op::InterruptRead, {}, 0);
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->header.status, win::ERROR_SEM_TIMEOUT);

  ASSERT_TRUE(server().PressButton(3, true));
  ASSERT_TRUE(server().PressButton(2));
  EXPECT_FALSE(server().PressButton(4));
  auto first = buttons->Call(wire::Op::InterruptRead, {}, 5000);
  auto second = buttons->Call(wire::Op::InterruptRead, {}, 5000);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->payload, (Bytes{0xC1, 3, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(second->payload, (Bytes{0x81, 2, 0, 0, 0, 0, 2, 0}));

  // A read that waits is completed by a press made while it waits.
  std::thread presser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server().PressButton(2);
  });
  auto waited = buttons->Call(wire::Op::InterruptRead, {}, win::INFINITE);
  presser.join();
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->payload[1], 2);
}

TEST_F(ProtocolTest, ShuttingTheConnectionDownCancelsAPendingInterruptRead) {
  auto buttons = WireClient::Connect("SIM0001");
  ASSERT_TRUE(buttons);
  wire::FrameHeader header{wire::kMagic, static_cast<std::uint16_t>(wire::Op::InterruptRead), 0, 0, 0,
                           win::INFINITE, 0};
  ASSERT_TRUE(buttons->SendRaw(&header, sizeof header));
  ::shutdown(buttons->fd(), SHUT_WR);
  EXPECT_FALSE(buttons->ReadReply().has_value());  // ended without a report
  // The press that follows is not lost: the next reader gets it.
  server().PressButton(3);
  auto next = WireClient::Connect("SIM0001");
  auto report = next->Call(wire::Op::InterruptRead, {}, 5000);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->payload[1], 3);
}

TEST_F(ProtocolTest, TheCableChecksEveryLengthBeforeUse) {
  // A bulk read asking for more than a frame may carry.
  auto big = client().Call(wire::Op::BulkRead, {}, wire::kMaxPayload + 1, 1000);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->header.status, win::ERROR_INVALID_PARAMETER);
  // A bulk write that is no command block stalls; nothing to read times out.
  auto stray = client().Call(wire::Op::BulkWrite, {1, 2, 3}, 1000);
  ASSERT_TRUE(stray);
  EXPECT_EQ(stray->header.status, win::ERROR_GEN_FAILURE);
  auto nothing = client().Call(wire::Op::BulkRead, {}, 1, 1000);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->header.status, win::ERROR_SEM_TIMEOUT);
  // A control transfer whose setup is cut short.
  auto cut = client().Call(wire::Op::Control, {0xC0, 0x0C});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->header.status, win::ERROR_INVALID_PARAMETER);
  // A frame announcing a payload above the limit ends the connection unread.
  wire::FrameHeader header{wire::kMagic, static_cast<std::uint16_t>(wire::Op::BulkWrite), 0, 0,
                           wire::kMaxPayload + 1, 0, 0};
  ASSERT_TRUE(client().SendRaw(&header, sizeof header));
  EXPECT_FALSE(client().ReadReply().has_value());
  // So does a wrong magic number; the device keeps serving other connections.
  auto other = WireClient::Connect("SIM0001");
  header.magic = 0x12345678;
  header.length = 0;
  ASSERT_TRUE(other->SendRaw(&header, sizeof header));
  EXPECT_FALSE(other->ReadReply().has_value());
  auto fresh = WireClient::Connect("SIM0001");
  auto hello = fresh->Call(wire::Op::Hello);
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->header.status, 0u);
}

}  // namespace
}  // namespace pw::simscanner::testing

namespace pw::simscanner::testing {
namespace {

TEST(NvramStorage, AnNvramThatCannotBeKeptWorksFromMemoryAndSaysSo) {
  // A plain file where the device's folder should be: nothing can be written there.
  const auto folder = platform::EnsureAreaFolder(platform::Area::Data) / "simscanner";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "SIMRO") << "in the way";
  DeviceOptions options;
  options.serial = "SIMRO";
  SimServer server(options);
  EXPECT_FALSE(server.Status().nvram_kept);
  auto client = WireClient::Connect("SIMRO");
  ASSERT_TRUE(client);
  std::vector<std::uint8_t> nvram(128, 0x11);
  EXPECT_EQ(client->Command(SendBlock(0x85, 0, 128), 0, nvram).status, 0);
  EXPECT_EQ(client->Command(ReadBlock(0x69, 0x0A0D, 128), 128).data, nvram);
}

}  // namespace
}  // namespace pw::simscanner::testing
