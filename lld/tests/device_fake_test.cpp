// The PW5150 device object's Read over the fake engine: the background lines of consecutive jobs, a failure mid-page, metadata and background data.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fake_device.h"
#include "test_records.h"
#include "lld/control_codes.h"
#include "lld/corvane_oem.h"
#include "lld/kel_corvane_oem_lld.h"
#include "lld/xml_text.h"
#include "lld/metadata_template.h"
#include "platform/com/bstr_holder.h"
#include "platform/registry/key.h"
#include "platform/text.h"
#include "platform/win_error.h"

namespace pw::lld::testing {
namespace {

struct Block {
  std::uint32_t result = 0;
  std::uint32_t boundary = 0;
  std::size_t bytes = 0;
  std::u16string meta;
};

class DeviceFakeTest : public ::testing::Test {
 protected:
  Block ReadOne(FakeDevice& fake, std::size_t capacity = 0x8000) {
    std::vector<std::uint8_t> buffer(capacity);
    Block block;
    block.bytes = capacity;
    com::Bstr meta;
    block.result = fake.device().Read(buffer.data(), &block.bytes, meta.Put(), &block.boundary);
    block.meta = meta.ToU16String();
    return block;
  }
  // One job to level 6.
  std::vector<Block> Job(FakeDevice& fake) {
    std::vector<Block> blocks;
    for (int i = 0; i < 1000; ++i) {
      blocks.push_back(ReadOne(fake));
      if (blocks.back().boundary == 6) break;
    }
    return blocks;
  }
  static std::size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
      return call.rfind(prefix, 0) == 0;
    }));
  }
};

TEST_F(DeviceFakeTest, ConsecutiveJobsAlternateTheirBackgroundLines) {
  // The count is the process's: start where a fresh process does, whatever jobs ran before.
  ProcessBackgroundLines().store(20);
  FakeDevice fake("FAKE0001");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  std::vector<std::size_t> sizes;
  for (int job = 0; job < 3; ++job) {
    fake.FeederChecks(1);
    fake.AddImage(1000);
    const std::vector<Block> blocks = Job(fake);
    ASSERT_EQ(blocks.back().result, 0u);
    ASSERT_EQ(blocks.back().boundary, 6u);
    std::size_t size = 0;
    com::Bstr meta;
    EXPECT_EQ(fake.device().GetBackgroundData(nullptr, &size, meta.Put()), 0x8005u);
    std::vector<std::uint8_t> background(size);
    EXPECT_EQ(fake.device().GetBackgroundData(background.data(), &size, meta.Put()), 0u);
    EXPECT_EQ(meta.View(), blocks.back().meta);
    sizes.push_back(size);
  }
  ASSERT_EQ(sizes.size(), 3u);
  // 20, 10, 20 lines of the same window.
  EXPECT_EQ(sizes[0], sizes[2]);
  EXPECT_EQ(sizes[0], 2 * sizes[1]);
  const auto raster = fake.script().CallsOf("GetBackgroundRaster");
  EXPECT_EQ(raster.size(), 3u);
}

// A failure mid-page stops the page and the engine's job; the next job sets
// its own window and runs clean.
TEST_F(DeviceFakeTest, AFailureClosesTheEngineJob) {
  FakeDevice fake("FAKE0002");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  fake.FeederChecks(1);
  fake.AddImage(1000);
  fake.script().Push("ReadScanEx", fake::Step{});
  fake.script().Push("ReadScanEx", fake::Step{0, 0x02, 2013, {}});
  const Block first = ReadOne(fake);
  EXPECT_EQ(first.result, 0u);
  EXPECT_EQ(first.boundary, 1u);
  const Block failed = ReadOne(fake);
  EXPECT_NE(failed.result, 0u);
  EXPECT_EQ(failed.boundary, 6u);
  EXPECT_EQ(failed.bytes, 0u);
  EXPECT_TRUE(failed.meta.empty());
  const auto calls = fake.script().Calls();
  EXPECT_GE(Count(calls, "StopScan"), 1u);
  EXPECT_GE(Count(calls, "EndScanJob"), 1u);
  EXPECT_EQ(fake.device().Status(), 2u);

  const std::size_t windows = Count(fake.script().Calls(), "SetScanParameter");
  fake.FeederChecks(1);
  fake.AddImage(10);
  const std::vector<Block> next = Job(fake);
  EXPECT_EQ(next.back().result, 0u);
  EXPECT_EQ(Count(fake.script().Calls(), "SetScanParameter"), windows + 1);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// An image without a line: 68 while the job goes on, 69 when it ends with it;
// its metadata says so and stays available as the last metadata.
TEST_F(DeviceFakeTest, BlankImages) {
  FakeDevice fake("FAKE0003");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  fake.FeederChecks(1);
  fake.AddImage(0);
  const Block blank = ReadOne(fake);
  EXPECT_EQ(blank.result, 69u);
  EXPECT_EQ(blank.boundary, 6u);
  EXPECT_NE(blank.meta.find(u"<PageWasBlank/>"), std::u16string::npos);
  EXPECT_NE(blank.meta.find(u"<Length>0</Length>"), std::u16string::npos);
  std::size_t size = 1 << 20;
  std::vector<std::uint8_t> background(size);
  com::Bstr meta;
  EXPECT_EQ(fake.device().GetBackgroundData(background.data(), &size, meta.Put()), 0u);
  EXPECT_EQ(meta.View(), blank.meta);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// The power timers' limits: the supported settings, the model's SleepTime key
// (32-bit view) when it holds a sound range, and the system's location.
TEST(PowerTimeLimits, FromSettingsRegistryAndLocation) {
  FakeDevice fake("FAKE0004");
  struct Case {
    const char* locale;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> sleep_key;  // Min, Max
    std::uint16_t off_minimum, off_default, sleep_minimum, sleep_maximum;
  } cases[] = {
      {"en_US.UTF-8", std::nullopt, 0, 0, 1, 240},
      {"fr_CA.UTF-8", std::nullopt, 0, 0, 1, 240},
      {"es_MX.UTF-8", std::nullopt, 0, 0, 1, 240},
      {"C", std::nullopt, 0, 0, 1, 240},
      {"de_DE.UTF-8", std::nullopt, 30, 240, 1, 240},
      {"en_US.UTF-8", std::pair{5u, 3u}, 0, 0, 1, 240},
      {"en_US.UTF-8", std::pair{20u, 60u}, 0, 0, 20, 60},
  };
  for (const Case& c : cases) {
    setenv("PW5150_SYSTEM_LOCALE", c.locale, 1);
    registry::Key key;
    ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150\\SleepTime",
                         registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_32KEY),
              win::ERROR_SUCCESS);
    key.DeleteValue(u"Min");
    key.DeleteValue(u"Max");
    if (c.sleep_key) {
      key.SetDword(u"Min", c.sleep_key->first);
      key.SetDword(u"Max", c.sleep_key->second);
    }
    EXPECT_EQ(fake.device().ReadPowerTimeLimits(), 3u) << c.locale;
    const TimeoutRange off = DeviceData::Instance().OffRange();
    const TimeoutRange sleep = DeviceData::Instance().SleepRange();
    EXPECT_EQ(off.minimum, c.off_minimum) << c.locale;
    EXPECT_EQ(off.defaultValue, c.off_default) << c.locale;
    EXPECT_EQ(off.maximum, 4320) << c.locale;
    EXPECT_EQ(sleep.minimum, c.sleep_minimum) << c.locale;
    EXPECT_EQ(sleep.maximum, c.sleep_maximum) << c.locale;
    EXPECT_GE(sleep.defaultValue, sleep.minimum);
    EXPECT_LE(sleep.defaultValue, sleep.maximum);
  }
  unsetenv("PW5150_SYSTEM_LOCALE");
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

std::vector<std::uint8_t> Passes(std::uint16_t count) {
  return {static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
}

// Asks for the calibration status until it reports `wanted`, a minute has
// passed or the query fails; the last state, its document in `document`.
std::uint32_t CalibrationStateOnceIs(CScannerLLD& device, std::uint32_t wanted, com::Bstr& document) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::uint32_t state = 0;
  while (true) {
    const std::uint32_t code = device.GetCalibrationStatus(&state, 4, document.Put());
    if (code != 0) {
      ADD_FAILURE() << "the calibration status query answered " << code << " waiting for state " << wanted;
      return state;
    }
    if (state == wanted) return state;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the calibration is in state " << state << ", not " << wanted << ", after a minute";
      return state;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The calibration states as the worker moves them, and a failed pass that
// ends in state 6 with its code.
TEST(CalibrationWorker, ProgressAndAFailedPass) {
  FakeDevice fake("FAKE0005");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  CScannerLLD& device = fake.device();
  const struct {
    std::uint16_t passes;
    int fail_at;  // -1: every pass completes
    std::uint32_t end_state;
  } cases[] = {{4, -1, 5}, {0, -1, 5}, {3, 1, 6}};
  for (const auto& c : cases) {
    fake.script().Push("ResetCalibrationData", fake::Step{1, std::nullopt, std::nullopt, Passes(c.passes)});
    for (int i = 0; i < c.passes; ++i) {
      fake.script().Push("DoCalibrationData",
                         i == c.fail_at ? fake::Step{0, 0x02, 2015, {}} : fake::Step{1, std::nullopt, std::nullopt, {}});
    }
    com::Bstr started;
    ASSERT_EQ(device.StartCalibration(started.Put()), 0u);
    EXPECT_EQ(device.Status(), 5u);
    com::Bstr document;
    std::uint32_t state = CalibrationStateOnceIs(device, c.end_state, document);
    ASSERT_EQ(state, c.end_state) << c.passes;
    if (c.end_state == 6) {
      EXPECT_NE(document.View().find(u"<ErrorCode>"), std::u16string::npos);
      EXPECT_NE(document.View().find(u"<ErrorDescription>"), std::u16string::npos);
    }
    EXPECT_EQ(device.Status(), 2u);
    // The next query is an idle one again: calibrated, without asking the engine.
    ASSERT_EQ(device.GetCalibrationStatus(&state, 4, document.Put()), 0u);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(fake.script().Count("IsCalibrationDataFileExist"), 0);
  }
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// Header 4 bytes, items 6 bytes, two items: "Hd::abc::xyzwv".
void HeldProfiles(fake::Script& script) {
  script.Push("ReadScanProfileListInfo", fake::Step{1, std::nullopt, std::nullopt, {4, 0, 0, 0, 6, 0, 0, 0, 2, 0, 0, 0}});
  script.Push("ReadScanProfileList", fake::Step{1, std::nullopt, std::nullopt,
                                                {'H', 'd', 0, 0, 'a', 'b', 'c', 0, 0, 0, 'x', 'y', 'z', 'w', 'v', 0}});
}

// The profile list goes to the scanner only when what its slots would hold
// differs from what they hold; text they cannot hold is refused unwritten.
TEST(WriteLCDProfiles, WritesOnlyAChangedListTheScannerCanHold) {
  FakeDevice fake("FAKE0006");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  CScannerLLD& device = fake.device();
  const struct {
    const char16_t* text;
    std::uint32_t result;
    int writes;
  } cases[] = {
      {u"Hd::abc::xyzwv", 0, 0},               // what the slots hold
      {u"Hd::abc::xyzwvutsr", 0, 0},           // cut to the same slots
      {u"Hd::abd::xyzwv", 0, 1},               // a changed item
      {u"Hd::abc::\u00e9t\u00e9", 0, 1},       // Latin-1 is stored as it is
      {u"Hd::abc::\u0141\u00f3d\u017a", 0x8006, 0},  // no byte for these in the store
      {u"Hd::\U0001F600", 0x8006, 0},
  };
  for (const auto& c : cases) {
    fake.script().Reset();
    HeldProfiles(fake.script());
    HeldProfiles(fake.script());  // the write reads the layout again
    EXPECT_EQ(device.WriteLCDProfiles(nullptr, 0, c.text), c.result) << platform::Utf16ToUtf8(c.text).value_or("?");
    EXPECT_EQ(fake.script().Count("WriteScanProfileList"), c.writes) << platform::Utf16ToUtf8(c.text).value_or("?");
  }
  // Written as the slots hold it: é is one byte.
  fake.script().Reset();
  HeldProfiles(fake.script());
  HeldProfiles(fake.script());
  ASSERT_EQ(device.WriteLCDProfiles(nullptr, 0, u"H::\u00e9"), 0u);
  EXPECT_EQ(fake.script().CallsOf("WriteScanProfileList").back(), std::string("10/H\0\0\0\xe9\0\0\0\0\0", 13));

  ASSERT_EQ(device.UnlockScanner(), 0u);
  EXPECT_EQ(device.WriteLCDProfiles(nullptr, 0, u""), 0x8007u);
}

// A new button mode drops the press that the sequence hold kept under the old one.
TEST(WriteLCDProfiles, ANewModeDropsAHeldPress) {
  FakeDevice fake("FAKE0007");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  CScannerLLD& device = fake.device();
  const auto poll = [&](std::int32_t seq, std::vector<std::uint8_t> report) {
    report.resize(16);
    fake.script().Push("ReadPushButton", fake::Step{1, std::nullopt, std::nullopt, report});
    com::Bstr document;
    EXPECT_EQ(device.PollButtons(&seq, sizeof seq, document.Put()), 0u);
    return document.ToU16String();
  };
  const std::uint32_t mode = 1;
  ASSERT_EQ(device.WriteLCDProfiles(&mode, sizeof mode, u""), 0u);
  // Expects event 2, gets 5: held.
  EXPECT_EQ(poll(1, {0x81, 2, 0, 0, 0, 0, 5}).find(u"<Button "), std::u16string::npos);
  ASSERT_EQ(device.WriteLCDProfiles(&mode, sizeof mode, u""), 0u);
  // The poll whose turn it would have been reports nothing.
  EXPECT_EQ(poll(4, {0x00, 0, 0, 0, 0, 0, 5}), u"<Buttons>\r\n<Event Function=\"5\"></Event>\r\n</Buttons>");
  const std::uint32_t no_hold = 0;
  EXPECT_EQ(device.WriteLCDProfiles(&no_hold, sizeof no_hold, u""), 0u);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

std::vector<std::uint8_t> NvmBytes(const pw5150::NVMData& nvm) {
  std::vector<std::uint8_t> bytes(sizeof nvm);
  std::memcpy(bytes.data(), &nvm, sizeof nvm);
  return bytes;
}

// Read out of the packed record by value (a reference to it would be misaligned).
std::uint32_t JamCount(CScannerLLD& device) {
  const std::uint32_t count = device.Settings().GetNvData().JamCount;
  return count;
}

// A counter reset writes its group from the record the scanner holds now;
// when that cannot be read, nothing is written.
TEST(ResetScannerCounter, WritesItsGroupFromAFreshReadOnly) {
  FakeDevice fake("FAKE0008");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  CScannerLLD& device = fake.device();
  // The scanner counted on since the open.
  pw5150::NVMData now = TestNvm();
  now.JamCount = 7;
  fake.script().Push("ReadNVMData", fake::Step{1, std::nullopt, std::nullopt, NvmBytes(now)});
  const std::uint32_t zero = 0;
  ASSERT_EQ(device.ResetScannerCounter(u"/KELScanner/RollerScanCount", &zero, sizeof zero), 0u);
  // Roller, multifeed and jam counters: 12 bytes from offset 73.
  EXPECT_EQ(fake.script().CallsOf("SetNVRAMValue"), std::vector<std::string>{"12/9"});
  EXPECT_EQ(JamCount(device), 7u);

  fake.script().Push("ReadNVMData", fake::Step{0, 0x02, 2019, {}});
  EXPECT_EQ(device.ResetScannerCounter(u"/KELScanner/ADFJamCount", &zero, sizeof zero), 0x8000u);
  EXPECT_EQ(fake.script().Count("SetNVRAMValue"), 1);
  EXPECT_EQ(JamCount(device), 7u);
}

// Each of the seven counters the scanner information shows resets alone: its group
// goes to the scanner with that counter at 0, and the device's record keeps the others
// as the scanner counted them.
TEST(ResetScannerCounter, EveryCounterResetsAlone) {
  struct Counter {
    const char16_t* element;
    std::size_t offset;
    const char* group;  // the NVRAM write: bytes/tag
  };
  const Counter counters[] = {
      {u"PadScanCount", offsetof(pw5150::NVMData, PadScanCount), "16/8"},
      {u"ADFSimplexCount", offsetof(pw5150::NVMData, ADFSingleModeScanCount), "16/8"},
      {u"ADFDuplexCount", offsetof(pw5150::NVMData, ADFDuplexModeScanCount), "16/8"},
      {u"FlatbedScanCount", offsetof(pw5150::NVMData, FlatbedScanCount), "16/8"},
      {u"RollerScanCount", offsetof(pw5150::NVMData, RollerCount), "12/9"},
      {u"ADFMultifeedCount", offsetof(pw5150::NVMData, MultifeedCount), "12/9"},
      {u"ADFJamCount", offsetof(pw5150::NVMData, JamCount), "12/9"},
  };
  const auto read = [](const pw5150::NVMData& nvm, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&nvm) + offset, sizeof value);
    return value;
  };
  // The scanner holds 101, 102, ... in the counters, in the order above.
  pw5150::NVMData counted = TestNvm();
  for (std::uint32_t i = 0; i < std::size(counters); ++i) {
    const std::uint32_t value = 101 + i;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&counted) + counters[i].offset, &value, sizeof value);
  }
  FakeDevice fake("FAKE0010");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  CScannerLLD& device = fake.device();
  const std::uint32_t zero = 0;
  for (const Counter& reset : counters) {
    SCOPED_TRACE(platform::Utf16ToUtf8(reset.element).value_or("?"));
    fake.script().Push("ReadNVMData", fake::Step{1, std::nullopt, std::nullopt, NvmBytes(counted)});
    const std::u16string path = u"/KELScanner/" + std::u16string(reset.element);
    const std::uint32_t writes = static_cast<std::uint32_t>(fake.script().Count("SetNVRAMValue"));
    const std::uint32_t result = device.ResetScannerCounter(path.c_str(), &zero, sizeof zero);
    EXPECT_EQ(result, 0u);
    if (result != 0u) continue;
    ASSERT_EQ(fake.script().Count("SetNVRAMValue"), static_cast<int>(writes) + 1);
    EXPECT_EQ(fake.script().CallsOf("SetNVRAMValue").back(), reset.group);
    const pw5150::NVMData kept = device.Settings().GetNvData();
    for (std::uint32_t i = 0; i < std::size(counters); ++i) {
      EXPECT_EQ(read(kept, counters[i].offset), &counters[i] == &reset ? 0u : 101 + i)
          << platform::Utf16ToUtf8(counters[i].element).value_or("?");
    }
  }
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// A ':' in a USB path's serial does not make the device a network one: its
// status asks no feeder, and the network block's connection flag stays clear.
TEST(NetworkDevicePath, AColonInAUsbSerialIsNoNetworkDevice) {
  FakeDevice fake("FAKE:009");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  EXPECT_EQ(DeviceData::Instance().Network()[0], 0);
  const int checks = fake.script().Count("GetADFStatus");
  EXPECT_EQ(fake.device().GetStatus(), 2u);
  EXPECT_EQ(fake.script().Count("GetADFStatus"), checks);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// The template taken apart and filled gives the text the XML store writes for
// the same document: escaped texts, empty elements closed in their start tag,
// appended elements last; what is not plain nested elements is refused.
TEST(MetadataTemplate, FillsAsTheStoreWrites) {
  const auto shape = MetadataTemplate::Parse(u"\n<R><A><P>1</P><Q/></A><E>x</E></R>\n");
  ASSERT_TRUE(shape);
  MetadataDocument meta(*shape);
  EXPECT_TRUE(meta.SetString(u"/R/A/Q", u"a&b<c>\r"));
  EXPECT_TRUE(meta.SetInt(u"/R/E", -3));
  EXPECT_FALSE(meta.SetInt(u"/R/P", 1));
  meta.Append(u"PageWasBlank");
  EXPECT_EQ(meta.Text(), u"<R><A><P>1</P><Q>a&amp;b&lt;c&gt;&#13;</Q></A><E>-3</E><PageWasBlank/></R>");
  EXPECT_TRUE(meta.SetString(u"/R/A/P", u""));
  EXPECT_EQ(meta.Text(), u"<R><A><P/><Q>a&amp;b&lt;c&gt;&#13;</Q></A><E>-3</E><PageWasBlank/></R>");

  for (const char16_t* refused : {u"<R a=\"1\"><P>1</P></R>", u"<?xml version=\"1.0\"?><R><P>1</P></R>",
                                  u"<R><!-- c --><P>1</P></R>", u"<R><P>1</P>", u"<R><P>1</Q></R>", u"<R>t<P>1</P></R>",
                                  u"<R><P><![CDATA[1]]></P></R>", u""}) {
    EXPECT_FALSE(MetadataTemplate::Parse(refused)) << platform::Utf16ToUtf8(refused).value_or("?");
  }
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// Only the resume asks for an engine reload; arrival, removal, sessions and
// the other power events change nothing for this model.
TEST(SessionEvents, OnlyAResumeAsksForAReload) {
  FakeDevice fake("FAKE0010");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  const int loads = fake.script().Loads();
  const int unloads = fake.script().Unloads();
  for (const std::uint32_t event : {1u, 2u, 5u, 8u, 0x8000u, 0x8004u, 0x4004u, 0x4006u, 0x4012u}) {
    EXPECT_EQ(fake.device().SessionStateChanged(&event, sizeof event), 0u) << event;
    EXPECT_FALSE(g_CorVaneOEMScanner().ReloadRequested()) << event;
  }
  EXPECT_EQ(fake.script().Loads(), loads);
  EXPECT_EQ(fake.script().Unloads(), unloads);
  const std::uint32_t resume = 0x4112;
  EXPECT_EQ(fake.device().SessionStateChanged(&resume, sizeof resume), 0u);
  EXPECT_TRUE(g_CorVaneOEMScanner().ReloadRequested());
}

// The KELScanner document whole: CR LF and tabs as the panel parses them, the
// flatbed counter's line without its tab, no power-off element without the
// timer's capability bits.
TEST(ScannerInfo, TheWholeDocument) {
  FakeDevice fake("FAKE0011");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  pw5150::NVMData nvm = TestNvm();
  nvm.PadScanCount = 4000000000u;  // unsigned decimal
  fake.script().Push("ReadNVMData", fake::Step{1, std::nullopt, std::nullopt, NvmBytes(nvm)});
  com::Bstr info;
  ASSERT_EQ(fake.device().GetScannerInfoString(info.Put()), 0u);
  const std::u16string text = info.ToU16String();
  // The two versions come from files this test does not control.
  const auto version = [&](std::u16string_view element) {
    const std::u16string open = u"<" + std::u16string(element) + u"><![CDATA[";
    const std::size_t start = text.find(open) + open.size();
    return text.substr(start, text.find(u"]]>", start) - start);
  };
  EXPECT_EQ(text,
            u"<KELScanner>\r\n\t<ProductName><![CDATA[Quillon Pagewell 5150]]></ProductName>\r\n"
            u"\t<VendorName><![CDATA[Quillon Incorporated]]></VendorName>\r\n"
            u"\t<ModelID><![CDATA[5150]]></ModelID>\r\n\t<VendorID><![CDATA[F0E5]]></VendorID>\r\n"
            u"\t<ScannerModel><![CDATA[PW5150]]></ScannerModel>\r\n"
            u"\t<SerialNumber><![CDATA[PW5150SIM0001]]></SerialNumber>\r\n"
            u"\t<FirmwareVersion><![CDATA[1.07]]></FirmwareVersion>\r\n"
            u"\t<DriverVersion><![CDATA[" + version(u"DriverVersion") + u"]]></DriverVersion>\r\n"
            u"\t<TWAINDSVersion><![CDATA[" + version(u"TWAINDSVersion") + u"]]></TWAINDSVersion>\r\n"
            u"\t<DateOfManufacture><![CDATA[2012 03 01]]></DateOfManufacture>\r\n"
            u"\t<DateOfFirstScan><![CDATA[2013 11 24]]></DateOfFirstScan>\r\n"
            u"\t<PowerSaveTimeout>15</PowerSaveTimeout>\r\n"
            u"\t<PadScanCount>4000000000</PadScanCount>\r\n\t<RollerScanCount>50</RollerScanCount>\r\n"
            u"\t<ADFSimplexCount>20</ADFSimplexCount>\r\n\t<ADFDuplexCount>30</ADFDuplexCount>\r\n"
            u"\t<ADFMultifeedCount>0</ADFMultifeedCount>\r\n\t<ADFJamCount>2</ADFJamCount>\r\n"
            u"<FlatbedScanCount>40</FlatbedScanCount>\r\n</KELScanner>\r\n");
}

TEST(ButtonsDocument, AWholePress) {
  FakeDevice fake("FAKE0012");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  // No sequence hold: the press goes out as read.
  const std::uint32_t no_hold = 0;
  ASSERT_EQ(fake.device().WriteLCDProfiles(&no_hold, sizeof no_hold, u""), 0u);
  std::vector<std::uint8_t> report = {0x82, 0, 3, 0, 0, 0, 9};
  report.resize(16);
  fake.script().Push("ReadPushButton", fake::Step{1, std::nullopt, std::nullopt, report});
  com::Bstr document;
  ASSERT_EQ(fake.device().PollButtons(nullptr, 0, document.Put()), 0u);
  EXPECT_EQ(document.ToU16String(),
            u"<Buttons>\r\n<Button ID=\"3\">\r\n<Event Function=\"9\">Short</Event>\r\n"
            u"<XPath><![CDATA[/Scanner/Buttons/List/Item[@ID=\"Button3\"]]]></XPath>\r\n</Button>\r\n</Buttons>");
}

// Four passes held one by one: the queries between them see 0, 25, 50, 75 in
// a state-4 document; then state 5 and, for a failed pass, state 6 with the
// error's code and text.
TEST(CalibrationDocuments, ProgressAndErrorDocumentsWhole) {
  FakeDevice fake("FAKE0013");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  CScannerLLD& device = fake.device();
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  int allowed = 0;
  fake.script().SetHook("DoCalibrationData", [&] {
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait(lock, [&] { return allowed >= entered; });
  });
  const std::vector<std::uint8_t> four = {4, 0};
  fake.script().Push("ResetCalibrationData", fake::Step{1, std::nullopt, std::nullopt, four});
  com::Bstr document;
  ASSERT_EQ(device.StartCalibration(document.Put()), 0u);
  std::uint32_t state = 0;
  for (const int progress : {0, 25, 50, 75}) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return entered == progress / 25 + 1; });
    }
    ASSERT_EQ(device.GetCalibrationStatus(&state, 4, document.Put()), 0u);
    EXPECT_EQ(state, 4u);
    EXPECT_EQ(document.ToU16String(),
              u"<KELMaintenanceStatus Code=\"4\">\n<Status>Calibration In Progress</Status>\n<Progress>" +
                  Widen(std::to_string(progress)) +
                  u"</Progress>\n<StatusText>Waiting for scanner calibration to complete ...</StatusText>\n"
                  u"</KELMaintenanceStatus>");
    {
      std::lock_guard lock(mutex);
      ++allowed;
    }
    changed.notify_all();
  }
  ASSERT_EQ(CalibrationStateOnceIs(device, 5, document), 5u);
  EXPECT_EQ(document.ToU16String(),
            u"<KELMaintenanceStatus Code=\"5\">\n<Status>Calibration Complete</Status>\n"
            u"<StatusText>Calibration completed successfully</StatusText>\n</KELMaintenanceStatus>");

  fake.script().SetHook("DoCalibrationData", nullptr);
  fake.script().Push("ResetCalibrationData", fake::Step{1, std::nullopt, std::nullopt, four});
  fake.script().Push("DoCalibrationData", fake::Step{0, 0x02, 2015, {}});
  ASSERT_EQ(device.StartCalibration(document.Put()), 0u);
  ASSERT_EQ(CalibrationStateOnceIs(device, 6, document), 6u);
  EXPECT_EQ(document.ToU16String(),
            u"<KELMaintenanceStatus Code=\"6\">\n<Status>Calibration Complete With Error</Status>\n"
            u"<ErrorCode>7</ErrorCode>\n<ErrorDescription>No documents are loaded in the scanner. Place a document "
            u"in the scanner. Click on Retry to continue scanning.</ErrorDescription>\n"
            u"<StatusText>An error occurred during the calibration.\nPlease run the calibration again.</StatusText>\n"
            u"</KELMaintenanceStatus>");
}

// A cancel mid-job ends the engine's job and the device's; the next read
// prepares a job of its own. Without a job a cancel does nothing.
TEST_F(DeviceFakeTest, CancelMidJob) {
  FakeDevice fake("FAKE0014");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  EXPECT_EQ(fake.device().CancelOperation(), 0u);
  EXPECT_EQ(fake.script().Count("DoCancel"), 0);
  fake.FeederChecks(1);
  fake.AddImage(1000);
  const Block first = ReadOne(fake);
  ASSERT_EQ(first.result, 0u);
  ASSERT_EQ(first.boundary, 1u);
  EXPECT_EQ(fake.device().Status(), 4u);
  EXPECT_EQ(fake.device().CancelOperation(), 0u);
  EXPECT_EQ(fake.script().Count("DoCancel"), 1);
  EXPECT_GE(fake.script().Count("EndScanJob"), 1);
  EXPECT_EQ(fake.device().Status(), 2u);
  const int windows = fake.script().Count("SetScanParameter");
  fake.FeederChecks(1);
  fake.AddImage(10);
  const std::vector<Block> next = Job(fake);
  EXPECT_EQ(next.back().result, 0u);
  EXPECT_EQ(next.back().boundary, 6u);
  EXPECT_EQ(fake.script().Count("SetScanParameter"), windows + 1);
}

// A blank image while the job goes on answers 68 at level 3, with its
// metadata; the job then reads the next sheet.
TEST_F(DeviceFakeTest, ABlankImageMidJobIs68) {
  FakeDevice fake("FAKE0015");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  fake.FeederChecks(2);
  fake.AddImage(0);
  fake.AddImage(10);
  const Block blank = ReadOne(fake);
  EXPECT_EQ(blank.result, 68u);
  EXPECT_EQ(blank.boundary, 3u);
  EXPECT_NE(blank.meta.find(u"<PageWasBlank/>"), std::u16string::npos);
  const Block next = ReadOne(fake);
  EXPECT_EQ(next.result, 0u);
  EXPECT_EQ(next.boundary, 6u);
  EXPECT_NE(next.meta.find(u"<Page>2</Page>"), std::u16string::npos);
  EXPECT_EQ(next.meta.find(u"PageWasBlank"), std::u16string::npos);
}

// The defaults come back whole, in the open and the locked state.
TEST(ResetCurrentSettings, BringsTheDefaultsBack) {
  FakeDevice fake("FAKE0016");
  ASSERT_EQ(fake.OpenAndLock(), 0u);
  CScannerLLD& device = fake.device();
  // The feeder alone as document source: the flatbed leaves the current settings.
  const std::u16string changed =
      u"<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" ID=\"ADF\" IsSet=\"true\"/></List>"
      u"</DocumentSources></Scanner>";
  const std::u16string_view flatbed = u"ID=\"Flatbed\"";
  std::u16string first;
  for (const bool locked : {true, false}) {
    if (!locked) {
      ASSERT_EQ(device.UnlockScanner(), 0u);
    }
    ASSERT_EQ(device.SetScannerCurrentString(changed.c_str(), nullptr), 0u);
    ASSERT_EQ(device.Settings().GetCurrent().ToU16String().find(flatbed), std::u16string::npos);
    com::Bstr out;
    ASSERT_EQ(device.ResetCurrentSettings(out.Put()), 0u);
    EXPECT_NE(out.ToU16String().find(flatbed), std::u16string::npos);
    EXPECT_EQ(device.Settings().GetCurrent().ToU16String(), out.ToU16String());
    if (locked) first = out.ToU16String();
    else EXPECT_EQ(out.ToU16String(), first);
  }
  ASSERT_EQ(device.CloseScanner(), 0u);
  com::Bstr out;
  EXPECT_EQ(device.ResetCurrentSettings(out.Put()), 0x8007u);
  EXPECT_TRUE(out.IsNull());
}

}  // namespace
}  // namespace pw::lld::testing
