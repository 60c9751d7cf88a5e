// The set-up routines a scan sends before image data, against the simulated scanner: lamp check, colour matrix, gamma tables.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "calibration/calibration.h"
#include "device_session/engine_state.h"
#include "scan/scan_job_state.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"
#include "transport/data_types.h"
#include "transport/transport_errors.h"

namespace pw::engine {
namespace {

using testing::OpenedEngineTest;
using testing::QualifierOf;
using testing::TestModel;

// SCSI READ(10) and SEND(10) opcodes; the recorder picks exchanges out by opcode and by the
// command block's data-type byte.
constexpr std::uint8_t kRead10 = 0x28;
constexpr std::uint8_t kSend10 = 0x2A;

// A fault that makes the simulated unit refuse SEND(10) of one data type, with sense key 4 and
// additional sense 0x4400.
simscanner::CommandFault RefuseSend(std::uint8_t type) {
  simscanner::CommandFault fault;
  fault.opcode = kSend10;
  fault.data_type = type;
  fault.sense_key = 4;
  fault.asc = 0x4400;
  return fault;
}

using SetupTest = OpenedEngineTest;

TEST_F(SetupTest, LampCheckSwitchesTheLampOnOnceAndWaitsForIt) {
  const std::uint8_t off = 0;
  // Switching the lamp off directly gives the check a cold lamp to wait for. The exchanges and
  // status pairs are then cleared, so only the check's own traffic is counted.
  ASSERT_TRUE(recorder().Send(&off, 1, data_type::kLamp, 0));
  recorder().exchanges.clear();
  ClearStatusPairs();

  // A cold lamp is not waited out inside the call: the check fails at once with status 164 and
  // error 2009, after sending lamp-on.
  EXPECT_FALSE(CheckLampWarmUp(recorder()));
  EXPECT_EQ(LastStatus(), 164u);
  EXPECT_EQ(LastError(), 2009u);
  EXPECT_EQ(recorder().error(), 2009u);  // a frame that records the transport's number agrees
  const auto on = recorder().Of(kSend10, data_type::kLamp);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].sent, std::vector<std::uint8_t>{1});
  EXPECT_EQ(QualifierOf(on[0].block), 0);

  // Counts the first check; up to nine more follow, each still 2009 while warming. The final count
  // of lamp sends proves lamp-on went out once.
  int checks = 1;
  while (!CheckLampWarmUp(recorder()) && checks < 10) {
    EXPECT_EQ(LastError(), 2009u);
    ++checks;
  }
  EXPECT_LT(checks, 10) << "the lamp never became ready";
  EXPECT_EQ(recorder().Of(kSend10, data_type::kLamp).size(), 1u);
}

// When the lamp-on send itself is refused, the stored error is the transport's own, not the
// warm-up 2009.
TEST_F(SetupTest, LampCheckReportsARefusedLampCommandAsItself) {
  const std::uint8_t off = 0;
  ASSERT_TRUE(recorder().Send(&off, 1, data_type::kLamp, 0));
  ClearStatusPairs();
  server().InjectFault(RefuseSend(data_type::kLamp));
  EXPECT_FALSE(CheckLampWarmUp(recorder()));
  EXPECT_NE(LastError(), 0u);
  EXPECT_NE(LastError(), 2009u);
  EXPECT_EQ(LastError(), recorder().error());
}

TEST_F(SetupTest, ColourMatrixOfEachMode) {
  using Bytes = std::vector<std::uint8_t>;
  // Eighteen bytes are nine coefficients, high byte first, in the EncodeMatrixCoefficient form:
  // 0x0400 is 1.0, 0x012B is 0.299, 0x024B is 0.587 and 0x0072 is 0.114, and 0x1000 marks a
  // negative value, as in 0x11A2, −0.418.
  const Bytes identity = {0x04, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x04, 0};
  // Grey repeats the 0.299, 0.587, 0.114 weights in all three rows, so each output channel carries
  // the same luminance.
  const Bytes grey = {0x01, 0x2B, 0x02, 0x4B, 0x00, 0x72, 0x01, 0x2B, 0x02, 0x4B,
                      0x00, 0x72, 0x01, 0x2B, 0x02, 0x4B, 0x00, 0x72};
  const Bytes ycc = {0x01, 0x2B, 0x02, 0x4B, 0x00, 0x72, 0x01, 0xF4, 0x11, 0xA2,
                     0x10, 0x51, 0x10, 0xA8, 0x11, 0x4B, 0x01, 0xF4};
  struct Case {
    std::uint8_t mode;
    std::uint8_t filter;
    const Bytes& bytes;
  };
  // Mode 6 takes the YCC matrix whatever the filter, and unfiltered grey and mode 0 take the grey
  // weights. Grey through a filter, mode 4 and mode 5 take the identity.
  const Case cases[] = {{6, 0, ycc}, {6, 2, ycc}, {2, 0, grey}, {0, 0, grey}, {2, 1, identity},
                        {4, 0, identity}, {5, 0, identity}};
  TestModel model({0});
  for (const Case& c : cases) {
    recorder().exchanges.clear();
    Job().IOScanParameter.ScanMode = c.mode;
    Job().IOScanParameter.ColorFilter = c.filter;
    ASSERT_TRUE(SendColorMatrix(recorder(), model, Job())) << recorder().error();
    const auto sends = recorder().Of(kSend10, data_type::kColourMatrix);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(QualifierOf(sends[0].block), 0);
    EXPECT_EQ(sends[0].sent, c.bytes) << "mode " << int(c.mode) << " filter " << int(c.filter);
  }
}

// A model whose tone adjustment adds one to every entry and notes what it was given.
class AdjustingModel : public TestModel {
 public:
  explicit AdjustingModel(std::initializer_list<std::uint32_t> capabilities) : TestModel(capabilities) {}
  // The +1 wraps in uint8_t, so an entry of 255 arrives as 0.
  void AdjustToneTable(ToneTable& table, std::uint32_t source, const ScanParameter& p) const override {
    for (auto& entry : table) ++entry;
    sources.push_back(source);
    filters.push_back(p.ColorFilter);
  }
  // These are mutable so the const override can record into them. Each call adds one entry, so
  // each vector's length counts the tables adjusted.
  mutable std::vector<std::uint32_t> sources;
  mutable std::vector<std::uint8_t> filters;
};

class GammaTablesTest : public OpenedEngineTest {
 protected:
  void SetUp() override {
    OpenedEngineTest::SetUp();
    for (std::size_t t = 0; t < 4; ++t) {
      // Table t entry i is i × (t + 1) + 10t modulo 256, so every stored table differs: table 2
      // entry 3 is 29.
      for (std::size_t i = 0; i < kGammaTableSize; ++i) Engine().gamma_tables[t][i] = static_cast<std::uint8_t>(i * (t + 1) + 10 * t);
    }
  }
  std::vector<testing::RecordingUsbIO::Exchange> Sends() { return recorder().Of(kSend10, data_type::kGammaTable); }
  // Stored table t (or the identity for 4), adjusted by AdjustingModel.
  static std::vector<std::uint8_t> Adjusted(std::size_t t) {
    std::vector<std::uint8_t> table(kGammaTableSize);
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = static_cast<std::uint8_t>((t == 4 ? i : Engine().gamma_tables[t][i]) + 1);
    }
    return table;
  }
};

// Sources 1 to 3 go out on qualifiers 0 to 2, each adjusted by the model once; format byte 0x80
// keeps them at one byte per entry, as Adjusted builds them.
TEST_F(GammaTablesTest, ColourSendsStoredTablesThroughTheModel) {
  AdjustingModel model({0});
  Job().IOScanParameter.ScanMode = 4;
  Job().APScanParameter.ColorFilter = 2;
  ASSERT_EQ(Engine().inquiry[91], 0x80);
  ASSERT_TRUE(SendSetupGammaTables(recorder(), model, Job())) << recorder().error();
  const auto sends = Sends();
  ASSERT_EQ(sends.size(), 3u);
  for (std::uint16_t c = 0; c < 3; ++c) {
    EXPECT_EQ(QualifierOf(sends[c].block), c);
    EXPECT_EQ(sends[c].sent, Adjusted(c + 1)) << "channel " << c;
  }
  EXPECT_EQ(model.sources, (std::vector<std::uint32_t>{1, 2, 3}));
  // The model adjusts by the parameters the application gave, not the device's copy.
  EXPECT_EQ(model.filters, (std::vector<std::uint8_t>{2, 2, 2}));
}

// Inversion comes after the model's +1: table 3 entry 0 is 30, adjusted to 31 and sent as 224.
TEST_F(GammaTablesTest, LineArtSendsOneInvertedTable) {
  AdjustingModel model({0});
  Job().IOScanParameter.ScanMode = 0;
  Job().IOScanParameter.ColorFilter = 3;
  ASSERT_TRUE(SendSetupGammaTables(recorder(), model, Job())) << recorder().error();
  const auto sends = Sends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(QualifierOf(sends[0].block), 2);
  std::vector<std::uint8_t> inverted = Adjusted(3);
  for (auto& b : inverted) b = static_cast<std::uint8_t>(~b);
  EXPECT_EQ(sends[0].sent, inverted);
}

TEST_F(GammaTablesTest, SixteenBitTablesByInquiryByte91) {
  struct Case {
    std::uint8_t format;
    bool high_byte_zero;
  };
  // The simulated unit takes 8-bit tables only: this one takes the wide tables itself.
  recorder().answer_locally = [](const CommandBlock& block) { return block[2] == data_type::kGammaTable; };
  for (const Case c : {Case{8, true}, Case{0x10, false}}) {
    recorder().exchanges.clear();
    Engine().inquiry[91] = c.format;
    AdjustingModel model({44, 0});  // identity tables
    Job().IOScanParameter.ScanMode = 2;
    Job().IOScanParameter.ColorFilter = 0;
    ASSERT_TRUE(SendSetupGammaTables(recorder(), model, Job())) << recorder().error();
    const auto sends = Sends();
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(model.sources, (std::vector<std::uint32_t>{4, 4, 4}));
    const std::vector<std::uint8_t> table = Adjusted(4);
    for (const auto& send : sends) {
      ASSERT_EQ(send.sent.size(), 512u);
      for (std::size_t i = 0; i < 256; ++i) {
        // Each entry takes two bytes. The first is 0 for format 8 or the entry again for 0x10, and
        // the second is the entry, so identity entry 9 goes out as 00 0A or 0A 0A.
        ASSERT_EQ(send.sent[2 * i], c.high_byte_zero ? 0 : table[i]) << i;
        ASSERT_EQ(send.sent[2 * i + 1], table[i]) << i;
      }
    }
  }
}

// The first gamma send is refused and none follow it; the one recorded send is the refused
// attempt.
TEST_F(GammaTablesTest, RefusedTableStopsTheRest) {
  TestModel model({0});
  Job().IOScanParameter.ScanMode = 4;
  server().InjectFault(RefuseSend(data_type::kGammaTable));
  EXPECT_FALSE(SendSetupGammaTables(recorder(), model, Job()));
  EXPECT_EQ(Sends().size(), 1u);
  EXPECT_NE(recorder().error(), 0u);
}

// Filter 9 has no stored table, so the call fails with kErrorInvalidArgument before any gamma
// send.
TEST_F(GammaTablesTest, FilterWithoutStoredTableSendsNothing) {
  TestModel model({0});
  Job().IOScanParameter.ScanMode = 2;
  Job().IOScanParameter.ColorFilter = 9;
  EXPECT_FALSE(SendSetupGammaTables(recorder(), model, Job()));
  EXPECT_EQ(recorder().error(), kErrorInvalidArgument);
  EXPECT_TRUE(Sends().empty());
}

}  // namespace
}  // namespace pw::engine
