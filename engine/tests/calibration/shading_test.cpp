// DoCalibration against the simulated scanner: the format it reads, the image it asks for and the gain planes it sends.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_dumps.h"
#include "debug_log/debug_log.h"
#include "platform/registry/key.h"
#include "platform/root.h"
#include "scan/scan_job_state.h"
#include "simscanner/command_fault.h"
#include "support/opened_engine_fixture.h"
#include "transport/transport_errors.h"
#include "support/debug_log_switch.h"

namespace pw::engine {
namespace {

using testing::OpenedEngineTest;
using testing::QualifierOf;
using testing::RecordingUsbIO;
using testing::TestModel;

// READ(10) fetches the format (data type 0x60) and the image (0x61 one-channel, 0x62 per-channel).
// SEND(10) with type 0x82 carries each gain plane.
constexpr std::uint8_t kRead10 = 0x28;
constexpr std::uint8_t kSend10 = 0x2A;
constexpr std::uint32_t kWidth = 5160;  // the simulated sensor without a window
// 5160 × 24 = 123840 bytes: 24 lines of one-byte samples, or 12 lines of two-byte ones.
constexpr std::uint32_t kImageBytes = kWidth * 24;
// One 16-bit gain per pixel, so a plane is 10320 bytes.
constexpr std::uint32_t kPlaneBytes = 2 * kWidth;

// Reads little-endian 16-bit pairs; halving the size drops an odd trailing byte.
std::vector<std::uint16_t> Gains(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint16_t> gains(bytes.size() / 2);
  for (std::size_t i = 0; i < gains.size(); ++i) gains[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return gains;
}

class ShadingTest : public OpenedEngineTest {
 protected:
  void SetUp() override {
    OpenedEngineTest::SetUp();
    // Rewrites what the simulated unit returned before DoCalibration sees it; an unset hook leaves
    // the device's bytes as they are.
    recorder().after_read = [this](const CommandBlock& block, std::uint8_t* buffer, std::uint32_t length) {
      if (block[0] != kRead10) return;
      // The tests write these format bytes: 2 is bytes per sample, 3 is lines, 4 is the device
      // state, 5 holds the flags, and 9 to 14 hold the three targets as high-byte-first pairs.
      if (block[2] == 0x60 && rewrite_format) rewrite_format(buffer);
      if ((block[2] == 0x61 || block[2] == 0x62) && fill_image) fill_image(buffer, length);
    };
  }

  bool Calibrate(std::initializer_list<std::uint32_t> capabilities = {0}) {
    TestModel model(capabilities);
    // The device-side parameters are passed in. The application's copy stays reachable through
    // Job(), and the grey target's filter is taken from it.
    return DoCalibration(recorder(), model, Job(), Job().IOScanParameter);
  }

  std::vector<RecordingUsbIO::Exchange> ImageReads() {
    // Both image types are gathered, so a test can check which one DoCalibration chose by
    // block[2].
    auto reads = recorder().Of(kRead10, 0x61);
    const auto per_channel = recorder().Of(kRead10, 0x62);
    reads.insert(reads.end(), per_channel.begin(), per_channel.end());
    return reads;
  }
  std::vector<RecordingUsbIO::Exchange> ShadingSends() { return recorder().Of(kSend10, 0x82); }

  // Per-channel image whose sample of channel c is values[c]; one-channel images use values[0].
  void FillPerChannel(std::array<std::uint8_t, 3> values) {
    fill_image = [values](std::uint8_t* image, std::uint32_t length) {
      // Sample i gets values[i % 3], matching the R, G, B interleave of per-channel data.
      for (std::uint32_t i = 0; i < length; ++i) image[i] = values[i % 3];
    };
  }

  std::function<void(std::uint8_t*)> rewrite_format;
  std::function<void(std::uint8_t*, std::uint32_t)> fill_image;
};

TEST_F(ShadingTest, ColourScanSendsThreePlanarPlanes) {
  Job().IOScanParameter.ScanMode = 4;
  // Against targets of 240: red at its target, green at half, blue at a quarter;
  // pixel 7's green is at its target on every line.
  fill_image = [](std::uint8_t* image, std::uint32_t length) {
    const std::uint8_t values[3] = {240, 120, 60};
    for (std::uint32_t i = 0; i < length; ++i) image[i] = values[i % 3];
    // Per-channel rows are 3 × 5160 bytes. Starting at pixel 7's green (byte 22), this step hits
    // it in each of the 8 rows the 24 lines make.
    for (std::uint32_t at = 7 * 3 + 1; at < length; at += 3 * kWidth) image[at] = 240;
  };
  ASSERT_TRUE(Calibrate()) << recorder().error();

  const auto reads = ImageReads();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].block[2], 0x62);
  EXPECT_EQ(reads[0].read_length, kImageBytes);
  const auto sends = ShadingSends();
  ASSERT_EQ(sends.size(), 3u);
  // Gain is 16384 × target / mean: 240/240 gives 16384 and 240/120 gives 32768, while 240/60 gives
  // 65536, clamped to 65535.
  const std::uint16_t expected[3] = {16384, 32768, 65535};
  for (std::uint16_t plane = 0; plane < 3; ++plane) {
    EXPECT_EQ(QualifierOf(sends[plane].block), plane);
    ASSERT_EQ(sends[plane].sent.size(), kPlaneBytes);
    std::vector<std::uint16_t> want(kWidth, expected[plane]);
    // Pixel 7's green averages 240 against its target, so its gain is one, 16384.
    if (plane == 1) want[7] = 16384;
    EXPECT_EQ(Gains(sends[plane].sent), want) << "plane " << plane;
  }
}

TEST_F(ShadingTest, GreyScanTakesTheTargetOfTheApplicationsFilter) {
  struct Case {
    std::uint8_t filter;
    std::uint16_t gain;
  };
  // Targets 240, 120, 60 against samples of 60.
  const Case cases[] = {{1, 65535}, {2, 32768}, {3, 16384}, {0, 32768}};
  rewrite_format = [](std::uint8_t* f) {
    f[9] = 0, f[10] = 240, f[11] = 0, f[12] = 120, f[13] = 0, f[14] = 60;
  };
  FillPerChannel({60, 60, 60});
  Job().IOScanParameter.ScanMode = 2;
  Job().IOScanParameter.ColorFilter = 3;  // the device's copy does not choose the target
  for (const Case& c : cases) {
    recorder().exchanges.clear();
    Job().APScanParameter.ColorFilter = c.filter;
    ASSERT_TRUE(Calibrate()) << recorder().error();
    ASSERT_EQ(ImageReads().size(), 1u);
    EXPECT_EQ(ImageReads()[0].block[2], 0x61);
    const auto sends = ShadingSends();
    ASSERT_EQ(sends.size(), 1u);
    // The one plane goes out on qualifier 2, whichever filter chose its target.
    EXPECT_EQ(QualifierOf(sends[0].block), 2);
    EXPECT_EQ(Gains(sends[0].sent), std::vector<std::uint16_t>(kWidth, c.gain)) << "filter " << int(c.filter);
  }
}

TEST_F(ShadingTest, ModelAndFormatDecidePerChannelData) {
  struct Case {
    const char* name;
    std::initializer_list<std::uint32_t> capabilities;
    std::uint8_t filter;
    std::uint8_t flags;
    std::uint8_t image_type;
    std::size_t sends;
  };
  // Capability 27 reads per channel only without a filter, and capability 26 also needs the 0x08
  // flag; other models read one channel. Three planes are sent only where per-channel data also
  // has the 0x01 flag.
  const Case cases[] = {
      {"capability 27 without filter", {27, 0}, 0, 0x01, 0x62, 3},
      {"capability 27 through a filter", {27, 0}, 2, 0x01, 0x61, 1},
      {"capability 26 with per-channel flag", {26, 0}, 0, 0x09, 0x62, 3},
      {"capability 26 without it", {26, 0}, 0, 0x01, 0x61, 1},
      {"other models", {0}, 0, 0x09, 0x61, 1},
      {"per-channel data in one plane", {27, 0}, 0, 0x00, 0x62, 1},
  };
  FillPerChannel({200, 200, 200});
  Job().IOScanParameter.ScanMode = 2;
  for (const Case& c : cases) {
    recorder().exchanges.clear();
    Job().IOScanParameter.ColorFilter = c.filter;
    const std::uint8_t flags = c.flags;
    // Byte 5 is the format's flag byte.
    rewrite_format = [flags](std::uint8_t* f) { f[5] = flags; };
    ASSERT_TRUE(Calibrate(c.capabilities)) << c.name << ": " << recorder().error();
    ASSERT_EQ(ImageReads().size(), 1u) << c.name;
    EXPECT_EQ(ImageReads()[0].block[2], c.image_type) << c.name;
    const auto sends = ShadingSends();
    ASSERT_EQ(sends.size(), c.sends) << c.name;
    if (c.sends == 1) {
      EXPECT_EQ(QualifierOf(sends[0].block), 2) << c.name;
    }
    for (const auto& send : sends) EXPECT_EQ(send.sent.size(), kPlaneBytes) << c.name;
  }
}

TEST_F(ShadingTest, SkipsWhenTheDeviceNeedsNoCalibration) {
  struct Case {
    const char* name;
    std::uint8_t state;
    std::uint16_t ext;
    bool calibrates;
  };
  // State 3 skips. A preview skips only on an uncalibrated unit (state 0), and state 0 without a
  // preview calibrates.
  const Case cases[] = {
      {"state 3", 3, 0, false},
      {"preview of an uncalibrated unit", 0, pw5150::kExtPreview, false},
      {"preview of a calibrated unit", 1, pw5150::kExtPreview, true},
      {"calibration every scan", 0, 0, true},
  };
  Job().IOScanParameter.ScanMode = 4;
  for (const Case& c : cases) {
    recorder().exchanges.clear();
    const std::uint8_t state = c.state;
    rewrite_format = [state](std::uint8_t* f) { f[4] = state; };
    Job().IOScanParameter.ExtScanParam = c.ext;
    // A skip still succeeds, after reading the format once but no image and no planes.
    EXPECT_TRUE(Calibrate()) << c.name;
    EXPECT_EQ(recorder().Of(kRead10, 0x60).size(), 1u) << c.name;
    EXPECT_EQ(ImageReads().size(), c.calibrates ? 1u : 0u) << c.name;
    EXPECT_EQ(ShadingSends().size(), c.calibrates ? 3u : 0u) << c.name;
  }
}

TEST_F(ShadingTest, NoChannelZeroTargetSendsNeutralGains) {
  Job().IOScanParameter.ScanMode = 4;
  // With the first target at zero, every gain is neutral, 16384, whatever the samples.
  rewrite_format = [](std::uint8_t* f) { f[9] = f[10] = 0; };
  FillPerChannel({10, 20, 30});
  ASSERT_TRUE(Calibrate()) << recorder().error();
  const auto sends = ShadingSends();
  ASSERT_EQ(sends.size(), 3u);
  for (const auto& send : sends) EXPECT_EQ(Gains(send.sent), std::vector<std::uint16_t>(kWidth, 16384));
}

TEST_F(ShadingTest, TwoByteSamplesAreLittleEndian) {
  Job().IOScanParameter.ScanMode = 4;
  // The same image size in two-byte samples: half the lines.
  rewrite_format = [](std::uint8_t* f) { f[2] = 2, f[3] = 12; };
  fill_image = [](std::uint8_t* image, std::uint32_t length) {
    // Each sample is the bytes 00 78, or 0x7800 read little-endian. Against target 240 that gives
    // 16384 × 61440 / 30720 = 32768, while 0x0078 read the other way would clamp to 65535.
    for (std::uint32_t i = 0; i + 1 < length; i += 2) image[i] = 0x00, image[i + 1] = 0x78;  // 120 x 256
  };
  ASSERT_TRUE(Calibrate()) << recorder().error();
  ASSERT_EQ(ImageReads().size(), 1u);
  EXPECT_EQ(ImageReads()[0].read_length, kImageBytes);
  for (const auto& send : ShadingSends()) EXPECT_EQ(Gains(send.sent), std::vector<std::uint16_t>(kWidth, 32768));
}

TEST_F(ShadingTest, UnusableFormatFailsWithoutReadingOrSending) {
  for (const std::uint8_t bytes : {0, 3}) {
    recorder().exchanges.clear();
    // Samples of 0 or 3 bytes fail with 2020 before the image read, as ShadingLayout refuses them.
    rewrite_format = [bytes](std::uint8_t* f) { f[2] = bytes; };
    EXPECT_FALSE(Calibrate());
    EXPECT_EQ(recorder().error(), 2020u);
    EXPECT_TRUE(ImageReads().empty());
    EXPECT_TRUE(ShadingSends().empty());
  }
}

TEST_F(ShadingTest, DeviceFailuresEndItAndLeaveTheirError) {
  Job().IOScanParameter.ScanMode = 4;
  simscanner::CommandFault fault;
  fault.kind = simscanner::CommandFault::Kind::Sense;
  // A sense fault on the per-channel image read ends the calibration before any plane is sent.
  fault.opcode = kRead10;
  fault.data_type = 0x62;
  fault.sense_key = 4;  // hardware error
  fault.asc = 0x4400;
  server().InjectFault(fault);
  EXPECT_FALSE(Calibrate());
  EXPECT_NE(recorder().error(), 0u);
  EXPECT_TRUE(ShadingSends().empty());

  // A refused plane stops the planes after it.
  recorder().exchanges.clear();
  // The first plane send is refused, and no later plane goes out.
  fault.opcode = kSend10;
  fault.data_type = 0x82;
  server().InjectFault(fault);
  EXPECT_FALSE(Calibrate());
  EXPECT_EQ(ShadingSends().size(), 1u);
}

class ShadingDumpTest : public ShadingTest {
 protected:
  // Dumps land in a cali folder under the platform's log area, where RestartDebugLogInto points
  // the log.
  static std::filesystem::path Folder() { return platform::AreaFolder(platform::Area::Logs) / "cali"; }

  void StartLog(std::uint32_t level) {
    ASSERT_NO_FATAL_FAILURE(pw::engine::testing::RestartDebugLogInto(Folder(), level));
  }

  static std::vector<std::uint8_t> File(const char* name) {
    // A missing file opens as a failed stream and reads back as an empty vector.
    std::ifstream in(Folder() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The header's fields are packed: compare copies, never references to them.
  template <typename T>
  static T Field(T value) {
    return value;
  }

  static CaliDumpHeader Header(const std::vector<std::uint8_t>& file) {
    CaliDumpHeader header{};
    // A file shorter than the header yields an all-zero header. Copying with memcpy avoids reading
    // the packed fields in place.
    if (file.size() >= sizeof header) std::memcpy(&header, file.data(), sizeof header);
    return header;
  }
};

TEST_F(ShadingDumpTest, LevelTwoDumpsTheOneChannelImageAsThreeChannels) {
  StartLog(2);
  Job().IOScanParameter.ScanMode = 2;
  ASSERT_TRUE(Calibrate()) << recorder().error();

  const auto text = File("CaliRaw.txt");
  // Grey mode reads one-channel data, 5160 one-byte samples over 24 lines, and Cali.Raw holds it
  // as read.
  EXPECT_EQ(std::string(text.begin(), text.end()), "CaliRaw\nbyte per pixel = 1\nWidth = 5160\nLength = 24\n");
  const auto raw = File("Cali.Raw");
  ASSERT_EQ(raw.size(), kImageBytes);
  const auto tripled = File("CaliH.Raw");
  ASSERT_EQ(tripled.size(), sizeof(CaliDumpHeader) + 3 * kImageBytes);
  const CaliDumpHeader h = Header(tripled);
  EXPECT_EQ(std::memcmp(h.magic, "CALI", 4), 0);
  EXPECT_EQ(Field(h.channels), 3);
  EXPECT_EQ(Field(h.bits_per_sample), 8);
  EXPECT_EQ(Field(h.lines), 24);
  EXPECT_EQ(Field(h.width), kWidth);
  // Samples per line, 3 × 5160 = 15480, is split into 16-bit halves, and the high half is 0.
  EXPECT_EQ(Field(h.samples_per_line_low), static_cast<std::uint16_t>(3 * kWidth));
  EXPECT_EQ(Field(h.samples_per_line_high), (3 * kWidth) >> 16);
  EXPECT_EQ(Field(h.bytes_per_channel_line), kWidth);
  EXPECT_EQ(Field(h.data_bytes), 3 * kImageBytes);
  EXPECT_EQ(Field(h.flags), 1u);
  for (std::size_t i : {std::size_t{0}, std::size_t{12345}, std::size_t{kImageBytes - 1}}) {
    // Every image byte appears three times in a row; this is checked at the first, a middle and
    // the last position.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(tripled[sizeof h + 3 * i + k], raw[i]) << i;
  }

  // The one plane sent, and three times behind its header.
  const auto sent = ShadingSends().at(0).sent;
  EXPECT_EQ(File("CaliR.Raw"), sent);
  const auto gains = File("CaliF.Raw");
  ASSERT_EQ(gains.size(), sizeof(CaliDumpHeader) + 3 * kPlaneBytes);
  // CaliF.Raw holds three plane-sized slots, 6 × 5160 = 30960 bytes. The check below finds the
  // sent plane in the third slot.
  EXPECT_EQ(Field(Header(gains).samples_per_line_low), 6 * kWidth);
  EXPECT_EQ(Field(Header(gains).data_bytes), 6 * kWidth);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), gains.begin() + sizeof(CaliDumpHeader) + 2 * kPlaneBytes));
}

TEST_F(ShadingDumpTest, LevelOneDumpsOnlyTheGainPlanes) {
  StartLog(1);
  Job().IOScanParameter.ScanMode = 4;
  ASSERT_TRUE(Calibrate()) << recorder().error();
  // Level 1 writes no raw image dump.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "Cali.Raw"));
  const auto sends = ShadingSends();
  ASSERT_EQ(sends.size(), 3u);
  EXPECT_EQ(File("CaliR.Raw"), sends[0].sent);
  EXPECT_EQ(File("CaliG.Raw"), sends[1].sent);
  EXPECT_EQ(File("CaliB.Raw"), sends[2].sent);
  const auto whole = File("CaliF.Raw");
  ASSERT_EQ(whole.size(), sizeof(CaliDumpHeader) + 3 * kPlaneBytes);
  const CaliDumpHeader h = Header(whole);
  EXPECT_EQ(Field(h.channels), 3);
  // The gain dump is one line of 16-bit samples: three 10320-byte planes after the header, with
  // flags 0 where the tripled image had 1.
  EXPECT_EQ(Field(h.bits_per_sample), 16);
  EXPECT_EQ(Field(h.lines), 1);
  EXPECT_EQ(Field(h.samples_per_line_low), 3 * kWidth);
  EXPECT_EQ(Field(h.bytes_per_channel_line), kPlaneBytes);
  EXPECT_EQ(Field(h.data_bytes), 3 * kPlaneBytes);
  EXPECT_EQ(Field(h.flags), 0u);
  // The blue plane, sent third, fills the last slot.
  EXPECT_TRUE(std::equal(sends[2].sent.begin(), sends[2].sent.end(),
                         whole.begin() + sizeof(CaliDumpHeader) + 2 * kPlaneBytes));
}

}  // namespace
}  // namespace pw::engine
