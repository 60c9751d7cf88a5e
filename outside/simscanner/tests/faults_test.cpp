// Faults on demand: per sheet (jam, multifeed, skew, misfeed, odd page end), per
// command (any sense, short, slow and held transfers), cover, lamp, unplug (on demand
// or where a sheet carries it) and replug.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/win_error.h"
#include "sim_fixture.h"

namespace pw::simscanner::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FaultsTest : public SimTest {
 protected:
  // A 300-dpi grey window of `lines` lines, lamp ready, a sheet picked.
  void StartSheet(const SheetSpec& sheet, std::uint32_t lines = 3300) {
    server().LoadSheets({sheet});
    WindowSpec spec;
    spec.lines = lines;
    spec.pixels = 1000;
    SetWindow(spec);
    WarmUp();
    Ok(SimpleBlock(0x1B));
  }

  // A connection made after the cable came out: its port reads as empty.
  static void ExpectPortEmpty(WireClient& late) {
    auto port = late.Call(wire::Op::PortInfo);
    ASSERT_TRUE(port);
    wire::PortInfo info;
    std::memcpy(&info, port->payload.data(), sizeof info);
    EXPECT_EQ(info.connected, 0);
  }

  // Puts the cable back and talks to the device afresh.
  void ReplugAndReconnect() {
    server().Replug();
    auto again = WireClient::Connect("SIM0001");
    ASSERT_TRUE(again);
    client_.emplace(std::move(*again));
  }

  // Waits until a bulk read waits on its hold (or none does), short of a hang.
  bool WaitHeld(bool held = true) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server().Status().held != held) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static constexpr std::uint32_t kLine = 1000;
};

TEST_F(FaultsTest, SheetFaultsAreReportedByTheReadThatMeetsThem) {
  const struct {
    const char* what;
    SheetSpec sheet;
    std::uint16_t asc;
  } cases[] = {
      {"multifeed", [] { SheetSpec s; s.multifeed_at = 150; return s; }(), 0x8005},
      {"skew", [] { SheetSpec s; s.skew_at = 150; return s; }(), 0x801C},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartSheet(c.sheet);
    // Line 150 lies in the second block of 100 lines; the first block is clean.
    Ok(ReadBlock(0x00, 0x0A0D, 100 * kLine), 100 * kLine);
    const CommandResult hit = client().Command(ReadBlock(0x00, 0x0A0D, 100 * kLine), 100 * kLine);
    ASSERT_EQ(hit.status, 2);
    EXPECT_EQ(Asc(client().Sense()), c.asc);
    EXPECT_NE(hit.data[99 * kLine + 500], 0);  // the block's image is whole
    Ok(ReadBlock(0x00, 0x0A0D, 100 * kLine), 100 * kLine);  // reported once; the page goes on
    Ok(SimpleBlock(0x17));
  }
  EXPECT_EQ(server().Status().multifeed_count, 1u);
  // The skew angle of the last sheet.
  EXPECT_EQ(Ok(ReadBlock(0xAD, 4, 2), 2), (Bytes{0x00, 0x23}));
}

TEST_F(FaultsTest, AMultifeedAtThePageEndIsReportedWithIt) {
  SheetSpec sheet = SheetOfLength(300);
  sheet.multifeed_at = 290;
  StartSheet(sheet);
  const Bytes sense = Fails(ReadBlock(0x00, 0x0A0D, 400 * kLine), 400 * kLine);
  EXPECT_EQ(Asc(sense), 0x8015);
  EXPECT_EQ(Information(sense), 300 * kLine);
}

// No sense pairs a skew with a page end: the read that meets the skew reports
// it with its bytes, and the page end follows on the next read.
TEST_F(FaultsTest, ASkewInTheReadThatEndsThePageIsReportedBeforeThePageEnd) {
  SheetSpec sheet = SheetOfLength(300);
  sheet.skew_at = 290;
  StartSheet(sheet);
  const CommandResult hit = client().Command(ReadBlock(0x00, 0x0A0D, 400 * kLine), 400 * kLine);
  ASSERT_EQ(hit.status, 2);
  const Bytes sense = client().Sense();
  EXPECT_EQ(Asc(sense), 0x801C);
  EXPECT_EQ(Information(sense), 300 * kLine);
  EXPECT_NE(hit.data[299 * kLine + 500], 0);
  const Bytes end = Fails(ReadBlock(0x00, 0x0A0D, 400 * kLine), 400 * kLine);
  EXPECT_EQ(Asc(end), 0x8004);
  EXPECT_EQ(Information(end), 0u);
  Ok(SimpleBlock(0x17));
  EXPECT_EQ(Ok(ReadBlock(0xAD, 4, 2), 2), (Bytes{0x00, 0x23}));
}

TEST_F(FaultsTest, AJamStopsTheSheetUntilItIsCleared) {
  SheetSpec sheet;
  sheet.jam_at = 200;
  StartSheet(sheet);
  const CommandResult r = client().Command(ReadBlock(0x00, 0x0A0D, 300 * kLine), 300 * kLine);
  ASSERT_EQ(r.status, 2);
  EXPECT_EQ(Asc(client().Sense()), 0x8001);
  Ok(SimpleBlock(0x17));
  EXPECT_TRUE(server().Status().jammed);
  EXPECT_EQ(server().Status().jam_count, 1u);
  server().LoadSheets({SheetSpec{}});
  EXPECT_EQ(Asc(Fails(SimpleBlock(0x1B))), 0x8001);
  EXPECT_EQ(Asc(Fails(MediaCheckBlock(), 1)), 0x8001);
  server().ClearJam();
  Ok(SimpleBlock(0x1B));
}

TEST_F(FaultsTest, AnOddPageEndReportsAPartialLine) {
  SheetSpec sheet = SheetOfLength(300);
  sheet.odd_end_bytes = 333;
  StartSheet(sheet);
  const Bytes sense = Fails(ReadBlock(0x00, 0x0A0D, 400 * kLine), 400 * kLine);
  EXPECT_EQ(Asc(sense), 0x8004);
  EXPECT_EQ(Information(sense), 300 * kLine + 333);
}

TEST_F(FaultsTest, MisfeedEmptyFeederCoverAndLampStopTheScan) {
  SheetSpec misfeed;
  misfeed.misfeed = true;
  server().LoadSheets({misfeed});
  WindowSpec spec;
  SetWindow(spec);
  WarmUp();
  EXPECT_EQ(Asc(Fails(SimpleBlock(0x1B))), 0x8003);  // the roller slipped
  EXPECT_EQ(server().Status().feeder_sheets, 1u);
  server().SetCoverOpen(true);
  EXPECT_EQ(Ok(MediaCheckBlock(), 1).at(0), 0x11);
  EXPECT_EQ(Asc(Fails(SimpleBlock(0x1B))), 0x8002);
  EXPECT_EQ(Asc(Fails(SimpleBlock(0x00))), 0x8002);
  server().SetCoverOpen(false);
  server().ForceLampWarmup(1);
  const Bytes warming = Fails(SimpleBlock(0x1B));
  EXPECT_EQ(warming[2] & 0x0F, 0x2);  // not ready
  EXPECT_EQ(Asc(warming), 0x0000);
  WarmUp();
  Ok(SimpleBlock(0x1B));  // the second pick works
  Ok(SimpleBlock(0x17));
  EXPECT_EQ(Asc(Fails(SimpleBlock(0x1B))), 0x8003);  // now the feeder is empty
}

TEST_F(FaultsTest, CommandFaultsHitOnlyTheMatchingCommands) {
  server().InjectFault(SenseFault(0x28, 0x4, 0x6000));  // lamp error on the next READ(10)
  Ok(InquiryBlock(5), 5);
  EXPECT_EQ(Asc(Fails(ReadBlock(0x64, 0x0A0D, 8), 8)), 0x6000);
  Ok(ReadBlock(0x64, 0x0A0D, 8), 8);

  CommandFault typed = SenseFault(0x2A, 0x4, 0x4403);
  typed.data_type = 0x85;
  typed.count = 2;
  server().InjectFault(typed);
  Ok(SendBlock(0xA2, 0, 2), 0, {0, 5});
  EXPECT_EQ(Asc(Fails(SendBlock(0x85, 0, 128), 0, Bytes(128, 0))), 0x4403);
  EXPECT_EQ(Asc(Fails(SendBlock(0x85, 0, 128), 0, Bytes(128, 0))), 0x4403);
  Ok(SendBlock(0x85, 0, 128), 0, Bytes(128, 0));
}

TEST_F(FaultsTest, AShortTransferEndsTheDataPhaseEarly) {
  CommandFault fault;
  fault.kind = CommandFault::Kind::Short;
  fault.opcode = 0x12;
  fault.bytes = 10;
  server().InjectFault(fault);
  ASSERT_TRUE(client().Call(wire::Op::BulkWrite, {0x12, 0, 0, 0, 96, 0, 0, 0, 0, 0}));
  auto data = client().Call(wire::Op::BulkRead, {}, 96, 1000);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->payload.size(), 86u);
  // Asking for the rest gets the status byte, then nothing.
  auto rest = client().Call(wire::Op::BulkRead, {}, 10, 1000);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->payload, (Bytes{0}));
  auto none = client().Call(wire::Op::BulkRead, {}, 1, 1000);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->header.status, win::ERROR_SEM_TIMEOUT);
  Ok(InquiryBlock(96), 96);  // the next command is whole again
}

TEST_F(FaultsTest, ASlowTransferOutlastsTheHostsTimeOut) {
  CommandFault fault;
  fault.kind = CommandFault::Kind::Slow;
  fault.opcode = 0x12;
  fault.delay_ms = 200;
  fault.count = 2;
  server().InjectFault(fault);
  // Waited for long enough, a slow reply is whole.
  ASSERT_TRUE(client().Call(wire::Op::BulkWrite, {0x12, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
  auto slow = client().Call(wire::Op::BulkRead, {}, 5, 0);
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->payload.size(), 5u);
  ASSERT_TRUE(client().Call(wire::Op::BulkRead, {}, 1, 0));
  // A host that waits less gives up.
  ASSERT_TRUE(client().Call(wire::Op::BulkWrite, {0x12, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
  auto late = client().Call(wire::Op::BulkRead, {}, 5, 20);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->header.status, win::ERROR_SEM_TIMEOUT);
}

// A held read waits, however long, until the control side lets it go, and the
// rest of its command is not held again; a host that gives up first gets a
// time-out, and the hold ends with it.
TEST_F(FaultsTest, AHeldTransferWaitsUntilItIsReleased) {
  CommandFault fault;
  fault.kind = CommandFault::Kind::Hold;
  fault.opcode = 0x12;
  fault.count = 2;
  server().InjectFault(fault);
  ASSERT_TRUE(client().Call(wire::Op::BulkWrite, {0x12, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
  std::optional<WireReply> held;
  std::thread reader([&] { held = client().Call(wire::Op::BulkRead, {}, 5, 0); });
  const bool waited = WaitHeld();
  server().ReleaseHold();
  reader.join();
  ASSERT_TRUE(waited) << "the read was not held";
  ASSERT_TRUE(held);
  EXPECT_EQ(held->payload.size(), 5u);
  EXPECT_FALSE(server().Status().held);
  auto status = client().Call(wire::Op::BulkRead, {}, 1, 1000);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->payload, (Bytes{0}));

  ASSERT_TRUE(client().Call(wire::Op::BulkWrite, {0x12, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
  auto late = client().Call(wire::Op::BulkRead, {}, 5, 20);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->header.status, win::ERROR_SEM_TIMEOUT);
  EXPECT_FALSE(server().Status().held);
  status = client().Call(wire::Op::BulkRead, {}, 1, 1000);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->payload, (Bytes{0}));
}

// Unplugging ends a held read with its connection: nothing waits on for a host
// that is gone, and the device is served again after a replug.
TEST_F(FaultsTest, UnplugEndsAHeldTransfer) {
  CommandFault fault;
  fault.kind = CommandFault::Kind::Hold;
  fault.opcode = 0x12;
  server().InjectFault(fault);
  ASSERT_TRUE(client().Call(wire::Op::BulkWrite, {0x12, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
  std::optional<WireReply> held;
  std::thread reader([&] { held = client().Call(wire::Op::BulkRead, {}, 5, 0); });
  const bool waited = WaitHeld();
  server().Unplug();
  const bool ended = WaitHeld(false);
  server().ReleaseHold();  // the reader ends even when the unplug left it waiting
  reader.join();
  ASSERT_TRUE(waited) << "the read was not held";
  EXPECT_TRUE(ended) << "the unplug left the read waiting";
  EXPECT_FALSE(held);
  ASSERT_NO_FATAL_FAILURE(ReplugAndReconnect());
  Ok(InquiryBlock(96), 96);
}

// The sheet carries its unplug as it carries a jam: the read that reaches it
// loses its data, the port is empty from then on, and only a replug ends that.
TEST_F(FaultsTest, ASheetsUnplugIsMetByTheReadThatReachesIt) {
  SheetSpec sheet;
  sheet.unplug_at = 150;
  StartSheet(sheet);
  Ok(ReadBlock(0x00, 0x0A0D, 100 * kLine), 100 * kLine);
  EXPECT_TRUE(server().Status().plugged);
  // Line 150 lies in the second block: the cable comes out under that read, so
  // none of it arrives and the connection ends as with `unplug`.
  const CommandResult cut = client().Command(ReadBlock(0x00, 0x0A0D, 100 * kLine), 100 * kLine);
  EXPECT_FALSE(cut.transport_ok);
  EXPECT_TRUE(cut.data.empty());
  EXPECT_FALSE(server().Status().plugged);
  auto late = WireClient::Connect("SIM0001");
  ASSERT_TRUE(late);
  auto refused = late->Call(wire::Op::Hello);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->header.status, win::ERROR_DEVICE_NOT_CONNECTED);
  ASSERT_NO_FATAL_FAILURE(ExpectPortEmpty(*late));

  ASSERT_NO_FATAL_FAILURE(ReplugAndReconnect());
  EXPECT_TRUE(server().Status().plugged);
  EXPECT_EQ(Ok(ReadBlock(0xA0, 0x0A0D, 1), 1).at(0), 0);  // back from power-on
}

TEST_F(FaultsTest, UnplugClosesConnectionsAndReplugStartsFromPowerOn) {
  WindowSpec spec;
  SetWindow(spec);
  WarmUp();
  server().Unplug();
  EXPECT_FALSE(client().Call(wire::Op::Hello).has_value());
  auto late = WireClient::Connect("SIM0001");
  ASSERT_TRUE(late);
  auto refused = late->Call(wire::Op::BulkWrite, {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->header.status, win::ERROR_DEVICE_NOT_CONNECTED);
  ASSERT_NO_FATAL_FAILURE(ExpectPortEmpty(*late));

  ASSERT_NO_FATAL_FAILURE(ReplugAndReconnect());
  EXPECT_EQ(Ok(ReadBlock(0xA0, 0x0A0D, 1), 1).at(0), 0);  // the lamp starts off
  server().LoadSheets({SheetSpec{}});
  EXPECT_EQ(Asc(Fails(SimpleBlock(0x1B))), 0x2C02);  // and no window is set
}

}  // namespace
}  // namespace pw::simscanner::testing
