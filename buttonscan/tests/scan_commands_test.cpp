// CTWAINwrap against the scripted data source: connecting, statuses, the wait for an image, reading and finishing images.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "color_exchange.h"
#include "platform/sync/named_event.h"
#include "platform/sync/thread_message.h"
#include "platform/win_error.h"
#include "scripted_source.h"
#include "session_result.h"
#include "session_dsm_entry.h"
#include "session_table.h"
#include "twain_session.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {
namespace {

using namespace twain;
using testing::DefaultInfo;
using testing::LowBuffer;
using testing::Rule;
using testing::SourceLibrary;
using twainds::ScriptImage;
using twainds::XferReadyMode;

// An image whose every byte says where it sits: row, column and page.
ScriptImage Image(std::int32_t width, std::int32_t length, std::int16_t bits, std::int16_t pixel_type,
                  std::uint32_t page, std::uint16_t side = TWCS_TOP) {
  // Rows are padded to 4 bytes: ((width × bits + 31) / 32) × 4. For example, 10 pixels × 24 bits =
  // 240 bits gives 8 words, which is 32 bytes. Pages 1 and 2 fall into document 1, and page 3 into
  // document 2.
  ScriptImage image;
  image.width = width;
  image.length = length;
  image.bits_per_pixel = bits;
  image.pixel_type = pixel_type;
  image.page = page;
  image.document = (page + 1) / 2;
  image.side = side;
  const std::uint32_t row = static_cast<std::uint32_t>((width * bits + 31) / 32 * 4);
  image.rows.resize(static_cast<std::size_t>(row) * length);
  // The byte value i × 7 + page × 31, truncated to 8 bits, differs between pages, so a byte from
  // the wrong page or place shows up.
  for (std::size_t i = 0; i < image.rows.size(); ++i) image.rows[i] = static_cast<std::uint8_t>(i * 7 + page * 31);
  return image;
}

class ScanCommandsTest : public ::testing::Test {
 protected:
  // Every test needs the scripted source library. The default backend holds no images, and tests
  // replace it with their own.
  void SetUp() override {
    ASSERT_TRUE(source_.loaded());
    source_.control().UseScriptedBackend({});
  }
  std::uint32_t Connect(CTWAINwrap& wrap) { return wrap.Connect(&info_, SourceLibrary::Path().c_str()); }

  SourceLibrary source_;
  _QPSCANINFO info_ = DefaultInfo();
};

// Maps the source's result codes to hardware statuses. 0, 6 and 0x40002 count as success and 3 as
// a user cancel. 1 and 5 alone, and any combination not in the table such as 0xB0001, fall back to
// FAIL.
TEST(StatusFromTwainTest, Table) {
  CTWAINwrap wrap;
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, QPHARDWARE_STATUS_OK},
      {0x40002, QPHARDWARE_STATUS_OK},
      {6, QPHARDWARE_STATUS_OK},
      {3, QPHARDWARE_STATUS_USERCANCEL},
      {1, QPHARDWARE_STATUS_FAIL},
      {5, QPHARDWARE_STATUS_FAIL},
      {0x20001, QPHARDWARE_STATUS_OUT_OF_MEMORY},
      {0x30001, QPHARDWARE_STATUS_OUT_OF_MEMORY},
      {0x40001, QPHARDWARE_STATUS_DRIVERBUSY},
      {0x140001, QPHARDWARE_STATUS_PAPERJAM},
      {0x150001, QPHARDWARE_STATUS_DOUBLE_FEED},
      {0x170001, QPHARDWARE_STATUS_NOTFOUND},
      {0x180001, QPHARDWARE_STATUS_LIDOPEN},
      {0x1D0001, QPHARDWARE_STATUS_ADF_EMPTY},
      {0x80000001, QPHARDWARE_STATUS_DOCSKEW},
      {0x80010001, QPHARDWARE_STATUS_SHIPLOCK},
      {0x80020001, QPHARDWARE_STATUS_BLANK_PAGE},
      {0xB0001, QPHARDWARE_STATUS_FAIL},
  };
  for (const auto& [result, status] : cases) EXPECT_EQ(wrap.StatusFromTwain(result), status) << std::hex << result;
}

// Connect takes the lowest free session number. Freeing 1 lets the next connect take it again.
TEST_F(ScanCommandsTest, ConnectTakesTheFirstFreeNumberAndDisconnectFreesIt) {
  CTWAINwrap a;
  CTWAINwrap b;
  CTWAINwrap c;
  ASSERT_EQ(Connect(a), QPHARDWARE_STATUS_OK);
  ASSERT_EQ(Connect(b), QPHARDWARE_STATUS_OK);
  EXPECT_EQ(a.session_number(), 1);
  EXPECT_EQ(b.session_number(), 2);
  ASSERT_EQ(Connect(c), QPHARDWARE_STATUS_OK);
  EXPECT_EQ(c.session_number(), 3);
  a.Disconnect();
  EXPECT_FALSE(session_table::Contains(1));
  ASSERT_EQ(Connect(a), QPHARDWARE_STATUS_OK);
  EXPECT_EQ(a.session_number(), 1);
  // A second connect on one object closes its first session.
  ASSERT_EQ(Connect(b), QPHARDWARE_STATUS_OK);
  EXPECT_EQ(b.session_number(), 2);
  const TwainSession* session = session_table::Find(2);
  ASSERT_NE(session, nullptr);
  EXPECT_STREQ(session->application_identity().ProductName, "QP4onTWAIN2");
  EXPECT_STREQ(session->application_identity().Version.Info, "5.1 QP4onTWAIN");
  const std::uint32_t groups = session->application_identity().SupportedGroups;  // a packed field
  EXPECT_EQ(groups, 0x20000003u);
}

// Each case adds one scripted rule that makes a single source step fail, and checks the mapped
// status. A session number is assigned exactly when the connect succeeds.
TEST_F(ScanCommandsTest, ConnectFailures) {
  struct Case {
    const char* name;
    twainds::ScriptRule rule;
    std::int32_t demoire;
    std::uint32_t status;
  };
  // The source throws on the feeder set instead of answering. The connect catches this and reports
  // FAIL.
  auto thrown = Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_FEEDERENABLED, TWRC_SUCCESS);
  thrown.throws = true;
  const Case cases[] = {
      {"source busy", Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_INDICATORS, TWRC_FAILURE, TWCC_MAXCONNECTIONS), 0,
       QPHARDWARE_STATUS_DRIVERBUSY},
      {"device offline", Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_XFERMECH, TWRC_FAILURE, TWCC_CHECKDEVICEONLINE),
       0, QPHARDWARE_STATUS_NOTFOUND},
      {"exception on the feeder", thrown, 0, QPHARDWARE_STATUS_FAIL},
      {"descreen refused", Rule(DG_CONTROL, DAT_USERINTERFACE, 0x8004, 0, TWRC_CANCEL), 1, QPHARDWARE_STATUS_USERCANCEL},
      {"descreen refused without descreen asked", Rule(DG_CONTROL, DAT_USERINTERFACE, 0x8004, 0, TWRC_CANCEL), 0,
       QPHARDWARE_STATUS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset and a fresh backend per case keep one case's rules from leaking into the next.
    source_.control().Reset();
    source_.control().UseScriptedBackend({});
    source_.control().AddRule(c.rule);
    info_.Demoire = c.demoire;
    CTWAINwrap wrap;
    EXPECT_EQ(Connect(wrap), c.status);
    EXPECT_EQ(wrap.session_number() != 0, c.status == QPHARDWARE_STATUS_OK);
  }
}

// The ways a source can say an image is ready, and the ways the wait ends without one.
TEST_F(ScanCommandsTest, TransferReadyPaths) {
  struct Case {
    const char* name;
    XferReadyMode mode;
    bool quit_first;
    std::uint32_t status;
  };
  const Case cases[] = {
      {"callback inside MSG_ENABLEDS", XferReadyMode::InsideEnable, false, QPHARDWARE_STATUS_OK},
      {"callback from the source's thread", XferReadyMode::ScanThread, false, QPHARDWARE_STATUS_OK},
      {"message to the enabling thread", XferReadyMode::PostedMessage, false, QPHARDWARE_STATUS_OK},
      // The quit ends the wait (no image: the start fails) and stays for the host's loop.
      {"quit while waiting", XferReadyMode::Never, true, QPHARDWARE_STATUS_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.control().Reset();
    source_.control().UseScriptedBackend({Image(40, 6, 8, TWPT_GRAY, 1)});
    source_.control().SetXferReadyMode(c.mode);
    CTWAINwrap wrap;
    _QPSCANINFO info = DefaultInfo();
    ASSERT_EQ(wrap.Connect(&info, SourceLibrary::Path().c_str()), QPHARDWARE_STATUS_OK);
    // The quit is posted before the wait starts. It ends the wait, and the message is still queued
    // afterwards; PeekMessage removes it so the next case starts with an empty queue.
    if (c.quit_first) platform::sync::PostQuitMessage(3);
    EXPECT_EQ(wrap.StartImage(&info), c.status);
    platform::sync::ThreadMessage message;
    EXPECT_EQ(platform::sync::PeekMessage(&message, platform::sync::kPmRemove) && message.message == platform::sync::kWmQuit,
              c.quit_first);
    if (c.status == QPHARDWARE_STATUS_OK) {
      EXPECT_EQ(info.WidthPixels, 40);
      EXPECT_EQ(info.Lines, 6);
      EXPECT_EQ(info.DataType, static_cast<std::int32_t>(QPSCANMODE_GREY));
    }
    // Each case's session is released before the next one connects.
    wrap.CancelScan();
  }
}

TEST_F(ScanCommandsTest, AnotherMessageThanTransferReadyCountsAsCancel) {
  source_.control().UseScriptedBackend({Image(40, 6, 8, TWPT_GRAY, 1)});
  source_.control().SetXferReadyMode(XferReadyMode::Never);
  CTWAINwrap wrap;
  ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
  // After 50 ms, another thread sends a close-request message to the session, addressed by its
  // number as the destination Id. StartImage ends its wait with a user cancel instead of an image.
  std::thread closer([number = wrap.session_number()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    TW_IDENTITY origin{};
    TW_IDENTITY destination{};
    destination.Id = static_cast<TW_UINT32>(number);
    SessionDsmEntry(&origin, &destination, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr);
  });
  EXPECT_EQ(wrap.StartImage(&info_), QPHARDWARE_STATUS_USERCANCEL);
  closer.join();
}

TEST_F(ScanCommandsTest, ReadsWholeLinesStraightIntoTheBufferAndFinishesTheJob) {
  // Two colour images of 10 pixels (32 bytes a row with padding), 5 rows each.
  source_.control().UseScriptedBackend({Image(10, 5, 24, TWPT_RGB, 1), Image(10, 5, 24, TWPT_RGB, 2, TWCS_BOTTOM)});
  CTWAINwrap wrap;
  info_.SupportedDataTypes = QPSCANMODE_SUPPORT_DSDATA;
  info_.Duplex = 1;
  LowBuffer page_record(64);
  info_.Value = page_record.value();
  ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
  for (std::uint32_t image = 1; image <= 2; ++image) {
    SCOPED_TRACE(image);
    // Value is set again before each start because finishing the last image writes the job result
    // into it.
    info_.Value = page_record.value();
    ASSERT_EQ(wrap.StartImage(&info_), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(info_.WidthBytes, 32);
    EXPECT_EQ(info_.DataType, static_cast<std::int32_t>(QPSCANMODE_COLOR));
    EXPECT_EQ(info_.PagesScanned, static_cast<std::int32_t>(image));
    // The second image is the bottom side, so ActiveSide is 1, and the record's fourth slot says
    // the same.
    EXPECT_EQ(info_.ActiveSide, image == 2 ? 1 : 0);
    EXPECT_EQ(page_record.as<std::int32_t>()[2], static_cast<std::int32_t>(image));  // PAGENUMBER
    EXPECT_EQ(page_record.as<std::int32_t>()[3], image == 2 ? 1 : 0);
    const ScriptImage expected = Image(10, 5, 24, TWPT_RGB, image);
    std::vector<std::uint8_t> got;
    // A read hands out whole rows only, so at most three 32-byte rows (96 bytes) fit into 100
    // bytes.
    std::vector<std::uint8_t> buffer(100);  // three whole rows (96 bytes) fit
    bool end = false;
    std::uint32_t status = 0;
    while (!end) {
      const std::uint32_t written = wrap.ReadImageData(&info_, buffer.data(), 100, &status, &end);
      ASSERT_EQ(status, QPHARDWARE_STATUS_OK);
      ASSERT_LE(written, 96u);
      got.insert(got.end(), buffer.begin(), buffer.begin() + written);
    }
    EXPECT_EQ(info_.LinesScanned, 5);
    // The source's red-green-blue comes back blue-green-red; the padding stays.
    ASSERT_EQ(got.size(), expected.rows.size());
    // In each of the 10 pixels, bytes 0 and 2 of the triple change places. Bytes 30 and 31 are
    // padding and are compared unchanged.
    for (std::size_t row = 0; row < 5; ++row) {
      for (std::size_t i = 0; i < 32; ++i) {
        const std::size_t group = i / 3;
        std::size_t from = i;
        if (group < 10 && i % 3 == 0) from = i + 2;
        if (group < 10 && i % 3 == 2) from = i - 2;
        ASSERT_EQ(got[row * 32 + i], expected.rows[row * 32 + from]) << row << " " << i;
      }
    }
    // After the last byte nothing more is asked of the source.
    source_.control().ClearTrace();
    // Once the image has ended, a read returns 0 and end again without any call to the source.
    EXPECT_EQ(wrap.ReadImageData(&info_, buffer.data(), 100, &status, &end), 0u);
    EXPECT_TRUE(end);
    EXPECT_TRUE(source_.control().Trace().empty());
    EXPECT_EQ(wrap.FinishImage(&info_), QPHARDWARE_STATUS_OK);
    // After the first image, a second page is pending. After the second, the feeder counts as
    // empty.
    EXPECT_EQ(wrap.GetAdfStatus(), image == 1 ? QPHARDWARE_STATUS_ADF_PAGE : QPHARDWARE_STATUS_ADF_EMPTY);
  }
  EXPECT_EQ(info_.Value, 1);  // a clean job
  EXPECT_TRUE(wrap.job_finished());
  EXPECT_FALSE(wrap.enabled());
}

// The wait for an image gives up after 30000 ms of idle pauses, counted on the
// wrap's clock, not on the wall's.
TEST_F(ScanCommandsTest, TheImageWaitGivesUpAfter30000msOfIdling) {
  source_.control().UseScriptedBackend({Image(40, 6, 8, TWPT_GRAY, 1)});
  source_.control().SetXferReadyMode(XferReadyMode::Never);
  CTWAINwrap wrap;
  std::uint32_t slept = 0;
  // The pause hook accumulates the milliseconds and reports a timeout without sleeping, so the
  // idle limit is reached on this counter rather than on the wall clock.
  wrap.set_idle_pause([&](const platform::sync::NamedEvent&, std::uint32_t ms) {
    slept += ms;
    return static_cast<std::uint32_t>(win::WAIT_TIMEOUT);
  });
  ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wrap.StartImage(&info_), QPHARDWARE_STATUS_USERCANCEL);
  // The wait stops at the first pause that takes the sum past 30000 ms, and that sum is 30010.
  EXPECT_EQ(slept, 30010u);  // the first pause past 30000 ms ends it
  // The bound shows that no real 30-second wait took place.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  wrap.CancelScan();
}

// The source's custom controls: the scan direction and raw format before the
// source is enabled, the direction again at the finish when it is above 100.
TEST_F(ScanCommandsTest, CustomControlsAtImageStartAndFinish) {
  struct Case {
    std::int32_t direction, raw_format;
    std::vector<std::string> start, finish;
  };
  // The direction is always sent before ENABLEDS. The raw format follows only when it is nonzero.
  // At the finish, the direction is sent again only when it is above 100: 100 gets no second send,
  // 101 does.
  const Case cases[] = {
      {0, 0, {"CONTROL 0x8002 0", "ENABLEDS"}, {"ENDXFER"}},
      {7, 2, {"CONTROL 0x8002 7", "CONTROL 0x8003 2", "ENABLEDS"}, {"ENDXFER"}},
      {100, 0, {"CONTROL 0x8002 100", "ENABLEDS"}, {"ENDXFER"}},
      {101, 0, {"CONTROL 0x8002 101", "ENABLEDS"}, {"CONTROL 0x8002 101", "ENDXFER"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    source_.control().Reset();
    source_.control().UseScriptedBackend({Image(8, 2, 8, TWPT_GRAY, 1)});
    CTWAINwrap wrap;
    info_ = DefaultInfo();
    info_.ScanDirection = c.direction;
    info_.RawDataFormat = c.raw_format;
    ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
    source_.control().ClearTrace();
    ASSERT_EQ(wrap.StartImage(&info_), QPHARDWARE_STATUS_OK);
    const auto trace = source_.control().Trace();
    // Only the first entries of the trace, as many as the case expects, are compared, so later
    // source calls do not matter.
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + std::min(trace.size(), c.start.size())), c.start);
    std::vector<std::uint8_t> buffer(64);
    bool end = false;
    std::uint32_t status = 0;
    while (!end) wrap.ReadImageData(&info_, buffer.data(), 64, &status, &end);
    source_.control().ClearTrace();
    EXPECT_EQ(wrap.FinishImage(&info_), QPHARDWARE_STATUS_OK);
    const auto finish = source_.control().Trace();
    EXPECT_EQ(std::vector<std::string>(finish.begin(), finish.begin() + std::min(finish.size(), c.finish.size())),
              c.finish);
  }
}

// The page information: eight ids in their order with source data, two without;
// the record takes them in order, the chapter only when TPA leaves room for it.
TEST_F(ScanCommandsTest, PageInformationIdsAndOrder) {
  struct Case {
    const char* name;
    std::int32_t supported, tpa;
    std::vector<std::int32_t> record;  // -7: left as it was
  };
  // With source data, TPA 36 leaves the first eight slots filled and the ninth untouched, while
  // TPA 28 stops after seven. Without source data, the record is not touched, but PagesScanned and
  // ActiveSide are still set.
  const Case cases[] = {
      {"eight ids and the chapter", QPSCANMODE_SUPPORT_DSDATA, 36, {5, 5, 3, 1, 1, 0, 0, 1, -7}},
      {"no room for the chapter", QPSCANMODE_SUPPORT_DSDATA, 28, {5, 5, 3, 1, 1, 0, 0, -7, -7}},
      {"page and side only", 0, 36, {-7, -7, -7, -7, -7, -7, -7, -7, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.control().Reset();
    ScriptImage image = Image(8, 2, 8, TWPT_GRAY, 3, TWCS_BOTTOM);
    // The document is set to 5, apart from the value Image derives from the page.
    image.document = 5;
    source_.control().UseScriptedBackend({image});
    CTWAINwrap wrap;
    info_ = DefaultInfo();
    info_.SupportedDataTypes = c.supported;
    info_.TPA = c.tpa;
    LowBuffer record(64);
    for (int i = 0; i < 9; ++i) record.as<std::int32_t>()[i] = -7;
    info_.Value = record.value();
    ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
    ASSERT_EQ(wrap.StartImage(&info_), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(info_.PagesScanned, 3);
    EXPECT_EQ(info_.ActiveSide, 1);
    EXPECT_EQ(std::vector<std::int32_t>(record.as<std::int32_t>(), record.as<std::int32_t>() + 9), c.record);
    wrap.CancelScan();
  }
}

// Outside a job the feeder is asked; during one the pending transfers answer.
TEST_F(ScanCommandsTest, AdfStatusOutsideAJob) {
  // Encodes a bool as a one-value container payload: the type, the value and a zero word.
  const auto boolean = [](bool v) { return testing::Bytes().u16(TWTY_BOOL).u16(v ? 1 : 0).u16(0).get(); };
  struct Case {
    const char* name;
    std::optional<bool> enabled, loaded;  // nullopt: the read fails
    std::uint16_t enabled_condition;       // of a failed feeder read
    std::uint32_t status;
  };
  // A loaded feeder means a page and an empty one means empty. A disabled feeder counts as a page
  // without asking whether it is loaded. An unsupported capability is also treated as a page; any
  // other failed read is FAIL.
  const Case cases[] = {
      {"feeder loaded", true, true, 0, QPHARDWARE_STATUS_ADF_PAGE},
      {"feeder empty", true, false, 0, QPHARDWARE_STATUS_ADF_EMPTY},
      {"no feeder in use: a page can be scanned", false, std::nullopt, 0, QPHARDWARE_STATUS_ADF_PAGE},
      {"feeder unknown", std::nullopt, std::nullopt, TWCC_CAPUNSUPPORTED, QPHARDWARE_STATUS_ADF_PAGE},
      {"the source failed", std::nullopt, std::nullopt, TWCC_BUMMER, QPHARDWARE_STATUS_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.control().Reset();
    source_.control().UseScriptedBackend({});
    CTWAINwrap wrap;
    ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
    if (c.enabled) {
      source_.control().AddRule(testing::ContainerRule(MSG_GETCURRENT, CAP_FEEDERENABLED, TWON_ONEVALUE,
                                                       boolean(*c.enabled), 1));
    } else {
      source_.control().AddRule(
          Rule(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, CAP_FEEDERENABLED, TWRC_FAILURE, c.enabled_condition, 1));
    }
    if (c.loaded) {
      source_.control().AddRule(testing::ContainerRule(MSG_GETCURRENT, CAP_FEEDERLOADED, TWON_ONEVALUE,
                                                       boolean(*c.loaded), 1));
    }
    EXPECT_EQ(wrap.GetAdfStatus(), c.status);
  }
  // After a cancelled job the feeder counts as empty without asking.
  source_.control().Reset();
  source_.control().UseScriptedBackend({});
  CTWAINwrap wrap;
  ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
  // After a cancelled job, the status is empty and the source is not asked, as the empty trace
  // shows.
  wrap.CancelScan();
  source_.control().ClearTrace();
  EXPECT_EQ(wrap.GetAdfStatus(), QPHARDWARE_STATUS_ADF_EMPTY);
  EXPECT_TRUE(source_.control().Trace().empty());
}

TEST_F(ScanCommandsTest, RefusedBuffersAndOverlongTransfers) {
  source_.control().UseScriptedBackend({Image(16, 4, 8, TWPT_GRAY, 1)});
  CTWAINwrap wrap;
  ASSERT_EQ(Connect(wrap), QPHARDWARE_STATUS_OK);
  ASSERT_EQ(wrap.StartImage(&info_), QPHARDWARE_STATUS_OK);
  std::vector<std::uint8_t> buffer(64);
  std::uint32_t status = 0;
  bool end = false;
  // A null buffer, a buffer shorter than one 16-byte line and a WidthBytes of 0 are each refused
  // with FAIL and no bytes.
  EXPECT_EQ(wrap.ReadImageData(&info_, nullptr, 64, &status, &end), 0u);
  EXPECT_EQ(status, QPHARDWARE_STATUS_FAIL);
  EXPECT_EQ(wrap.ReadImageData(&info_, buffer.data(), 15, &status, &end), 0u);  // not one whole line
  EXPECT_EQ(status, QPHARDWARE_STATUS_FAIL);
  _QPSCANINFO zero = info_;
  zero.WidthBytes = 0;
  EXPECT_EQ(wrap.ReadImageData(&zero, buffer.data(), 64, &status, &end), 0u);
  EXPECT_EQ(status, QPHARDWARE_STATUS_FAIL);
  // The module offers whole lines only: 63 bytes hold three lines of 16.
  source_.control().ClearTrace();
  // 63 bytes hold three 16-byte lines, so 48 bytes are delivered.
  EXPECT_EQ(wrap.ReadImageData(&info_, buffer.data(), 63, &status, &end), 48u);
  EXPECT_EQ(status, QPHARDWARE_STATUS_OK);
  wrap.CancelScan();
  EXPECT_EQ(wrap.GetAdfStatus(), QPHARDWARE_STATUS_ADF_EMPTY);
}

// Works on one row of 8 bytes. Narrow pixels are 3 bytes, so two pixels are swapped and the last
// two bytes are padding. Wide pixels are 6 bytes with 2-byte samples, so the first and third pairs
// change places and bytes 6 and 7 stay.
TEST(ColorExchangeTest, SwapsFirstAndThirdSampleWithinWholePixels) {
  struct Case {
    bool wide;
    std::uint32_t width_bytes;
    std::vector<std::uint8_t> in, out;
  };
  const Case cases[] = {
      {false, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 6, 5, 4, 7, 8}},  // two pixels and padding
      {true, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 3, 4, 1, 2, 7, 8}},   // one 48-bit pixel and padding
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data = c.in;
    ExchangeRedBlue(data.data(), 1, c.width_bytes, c.wide);
    EXPECT_EQ(data, c.out);
  }
}

TEST_F(ScanCommandsTest, StartImageRefusesGeometryItCannotHold) {
  struct Case {
    std::int32_t width, length;
    std::int16_t bits;
  };
  // Refused: zero width or length, 12 or 32 bits, a width whose bit count passes 32 bits, and
  // 100000 × 100000 × 24, which needs 300000-byte rows and 3 × 10^10 bytes in all.
  const Case cases[] = {{0, 10, 8}, {10, 0, 8}, {10, 10, 12}, {10, 10, 32}, {0x7FFFFFF0, 1000, 8}, {100000, 100000, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.length << "x" << c.bits);
    ScriptImage image;
    image.width = c.width;
    image.length = c.length;
    image.bits_per_pixel = c.bits;
    source_.control().Reset();
    source_.control().UseScriptedBackend({image});
    CTWAINwrap wrap;
    _QPSCANINFO info = DefaultInfo();
    ASSERT_EQ(wrap.Connect(&info, SourceLibrary::Path().c_str()), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(wrap.StartImage(&info), QPHARDWARE_STATUS_FAIL);
    // A refused start leaves the record as DefaultInfo set it.
    EXPECT_EQ(info.WidthPixels, 1700);  // untouched
  }
}

// A transfer that fails delivers nothing, and its job does not end cleanly.
TEST_F(ScanCommandsTest, FailedTransfers) {
  struct Case {
    const char* name;
    std::uint32_t overstate;
    bool jam;
    std::uint32_t status;
  };
  const Case cases[] = {
      {"the source claims more bytes than it was offered", 16, false, QPHARDWARE_STATUS_FAIL},
      {"paper jam", 0, true, QPHARDWARE_STATUS_PAPERJAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptImage image = Image(16, 4, 8, TWPT_GRAY, 1);
    image.overstate = c.overstate;
    source_.control().Reset();
    source_.control().UseScriptedBackend({image});
    if (c.jam) source_.control().AddRule(Rule(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, 0, TWRC_FAILURE, TWCC_PAPERJAM));
    CTWAINwrap wrap;
    _QPSCANINFO info = DefaultInfo();
    ASSERT_EQ(wrap.Connect(&info, SourceLibrary::Path().c_str()), QPHARDWARE_STATUS_OK);
    ASSERT_EQ(wrap.StartImage(&info), QPHARDWARE_STATUS_OK);
    std::vector<std::uint8_t> buffer(64);
    std::uint32_t status = 0;
    bool end = false;
    EXPECT_EQ(wrap.ReadImageData(&info, buffer.data(), 32, &status, &end), 0u);
    EXPECT_EQ(status, c.status);
    EXPECT_FALSE(end);
    EXPECT_EQ(wrap.FinishImage(&info), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(info.Value, 0);
    EXPECT_FALSE(wrap.job_finished());
  }
}

}  // namespace
}  // namespace pw::qppw5150
