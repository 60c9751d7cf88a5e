// CQP4KELHAL's two dispatchers over a scripted wrap: command tables, null pointers, the empty read after an image and the repeated skew.
#include <gtest/gtest.h>

#include <deque>

#include "platform/registry/key.h"
#include "pw5150_model.h"
#include "qp4kelhal.h"
#include "scripted_source.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {
namespace {

using testing::LowBuffer;

// A wrap whose answers the test sets; it counts the reads it served.
class ScriptedWrap : public CTWAINwrap {
 public:
  // One scripted answer: the byte count returned, the status written and the end flag.
  struct Read {
    std::uint32_t bytes;
    std::uint32_t status;
    bool end;
  };
  // Status codes the matching wrap calls return. Zero means success, and each field is set by the
  // test before the call.
  std::uint32_t connect = 0, configure = 0, start = 0, finish = 0;
  std::deque<Read> reads;
  int read_calls = 0;
  bool connected = false;

  // Succeeds only when connect is zero, and only then does it mark a session, so a failed connect
  // leaves IsConnected false.
  std::uint32_t Connect(_QPSCANINFO*, const char16_t*) override {
    connected = connect == 0;
    return connect;
  }
  std::uint32_t Disconnect() override {
    connected = false;
    return 0;
  }
  bool IsConnected() const override { return connected; }
  std::uint32_t GetAdfStatus() override { return 0x11; }
  std::uint32_t CancelScan() override { return QPHARDWARE_STATUS_USERCANCEL; }
  std::uint32_t Configure(_QPSCANINFO*) override { return configure; }
  std::uint32_t StartImage(_QPSCANINFO*) override { return start; }
  std::uint32_t FinishImage(_QPSCANINFO*) override { return finish; }
  // Serves the queued reads in order. Once the queue is empty, it answers 0 bytes with
  // QPHARDWARE_STATUS_FAIL and no end. It writes only one marker byte, 0xAB, at the start of the
  // buffer, and ignores the buffer length.
  std::uint32_t ReadImageData(_QPSCANINFO*, std::uint8_t* buffer, std::int32_t, std::uint32_t* status,
                              bool* end) override {
    ++read_calls;
    // read_calls counts every call, including those past the end of the queue, so tests can prove
    // that the dispatcher skipped the wrap.
    const Read read = reads.empty() ? Read{0, QPHARDWARE_STATUS_FAIL, false} : reads.front();
    if (!reads.empty()) reads.pop_front();
    if (read.bytes != 0) buffer[0] = 0xAB;
    *status = read.status;
    *end = read.end;
    return read.bytes;
  }
};

// Exposes wrap_ and class_key_path_ so tests can swap in a scripted wrap and point the scanner at
// a class key without running discovery.
class TestScanner : public CQP4KELHAL {
 public:
  TestScanner() {
    SetModel(model::kModelName, model::kHardwareId, model::kImageCaps, model::Defaults(), model::kMinWidth,
             model::kMinHeight, model::kMinAdfLongDocLimit);
  }
  // The returned reference stays valid while the scanner owns the wrap. Calling this again
  // destroys the previous wrap and leaves older references dangling.
  ScriptedWrap& UseScriptedWrap() {
    auto wrap = std::make_unique<ScriptedWrap>();
    ScriptedWrap& ref = *wrap;
    wrap_ = std::move(wrap);
    return ref;
  }
  void set_class_key(std::string path) { class_key_path_ = std::move(path); }
};

class DispatchTest : public ::testing::Test {
 protected:
  TestScanner scanner_;
  // The record starts zeroed, while status_ and written_ start at values that no dispatcher answer
  // produces, so an unwritten output stays visible.
  _QPSCANINFO info_{};
  std::uint32_t status_ = 0xFFFF;
  std::int32_t written_ = -1;
  std::uint8_t buffer_[64]{};

  HRESULT Command(std::uint32_t cmd) { return scanner_.DispatchScanCommand(cmd, &info_, &status_); }
  HRESULT Scan(std::uint32_t cmd) { return scanner_.DispatchScan(cmd, &info_, sizeof buffer_, buffer_, &written_); }
};

// Value is set to 77 before each command. Calibrate leaves it untouched, while the others
// overwrite it: 0 for border fill, 350 for the minimum sizes, 14000 for the long-document limit
// and 1 for the scanner type.
TEST_F(DispatchTest, ValueCommandsAndUnhandledOnes) {
  const std::pair<std::uint32_t, std::int32_t> cases[] = {
      {QPSCAN_GETBORDERFILLSUPPORT, 0}, {QPSCAN_ISBORDERFILLENABLED, 0}, {QPSCAN_CONTROLBORDERFILL, 0},
      {QPSCAN_GETMINHEIGHT, 350},       {QPSCAN_GETMINWIDTH, 350},         {QPSCAN_GET_MIN_ADF_LONG_DOC_LIMIT, 14000},
      {QPSCAN_GET_SCANNER_TYPE, 1},     {QPSCAN_CALIBRATE, 77},
  };
  for (const auto& [cmd, value] : cases) {
    info_.Value = 77;
    EXPECT_EQ(Command(cmd), com::S_OK) << std::hex << cmd;
    EXPECT_EQ(info_.Value, value) << std::hex << cmd;
    EXPECT_EQ(status_, 0u);
    EXPECT_EQ(scanner_.last_status(), 0u);
    // Without a record the value commands do nothing and still answer S_OK.
    EXPECT_EQ(scanner_.DispatchScanCommand(cmd, nullptr, &status_), com::S_OK);
  }
  // A missing status pointer is the one case among the value commands that answers E_POINTER.
  EXPECT_EQ(scanner_.DispatchScanCommand(QPSCAN_GETMINWIDTH, &info_, nullptr), com::E_POINTER);
}

// With no wrap session, each of these answers S_OK at the COM level. The failure shows in the
// status, which is also kept as last_status.
TEST_F(DispatchTest, WithoutASessionTheWrapCommandsFailAndScanCommandsGiveNoData) {
  for (std::uint32_t cmd : {QPSCAN_UNINITIALIZE, QPSCAN_GETADFSTATUS, QPSCAN_GETADFSTATUSEX, QPSCAN_CANCELSCAN}) {
    EXPECT_EQ(Command(cmd), com::S_OK);
    EXPECT_EQ(status_, QPHARDWARE_STATUS_FAIL) << std::hex << cmd;
    EXPECT_EQ(scanner_.last_status(), QPHARDWARE_STATUS_FAIL);
  }
  // A failed connect leaves the wrap without a session.
  scanner_.UseScriptedWrap().connect = QPHARDWARE_STATUS_NOTFOUND;
  EXPECT_EQ(Command(QPSCAN_INITIALIZE), com::S_OK);
  EXPECT_EQ(status_, QPHARDWARE_STATUS_NOTFOUND);
  for (std::uint32_t cmd : {QPSCAN_CONFIG, QPSCAN_START, QPSCAN_SCAN, QPSCAN_FINISH}) {
    written_ = 55;
    // The data path answers with the hardware status itself, cast to HRESULT, and zeroes written_
    // (preset to 55 to prove the write).
    EXPECT_EQ(static_cast<std::uint32_t>(Scan(cmd)), QPHARDWARE_STATUS_FAIL) << std::hex << cmd;
    EXPECT_EQ(written_, 0);
  }
  EXPECT_EQ(Command(QPSCAN_CANCELSCAN), com::S_OK);
  EXPECT_EQ(status_, QPHARDWARE_STATUS_FAIL);
}

TEST_F(DispatchTest, NullPointers) {
  // The data dispatcher rejects a missing record or a missing written pointer with E_POINTER. The
  // command dispatcher below instead answers S_OK with a FAIL status.
  EXPECT_EQ(scanner_.DispatchScan(QPSCAN_SCAN, nullptr, 1, buffer_, &written_), com::E_POINTER);
  EXPECT_EQ(scanner_.DispatchScan(QPSCAN_SCAN, &info_, 1, buffer_, nullptr), com::E_POINTER);
  for (std::uint32_t cmd : {QPSCAN_INITIALIZE, QPSCAN_UNINITIALIZE, QPSCAN_CUSTOMIZE_EVENT}) {
    EXPECT_EQ(scanner_.DispatchScanCommand(cmd, nullptr, &status_), com::S_OK);
    EXPECT_EQ(status_, QPHARDWARE_STATUS_FAIL) << std::hex << cmd;
  }
}

// The event name is read through Value, which holds a buffer address in 32 bits, so the test uses
// LowBuffer. "DUPLEX" sets Duplex to 1 only when it is 0. The match is case-sensitive, "SIMPLEX"
// clears Duplex and other names leave it alone.
TEST_F(DispatchTest, CustomizeEventSetsDuplexByExactName) {
  LowBuffer name(64);
  ASSERT_NE(name.as(), nullptr);
  struct Case {
    const char* event;
    std::int32_t before, after;
  };
  const Case cases[] = {{"DUPLEX", 0, 1}, {"DUPLEX", 5, 5}, {"duplex", 0, 0}, {"SIMPLEX", 5, 0}, {"OTHER", 3, 3}};
  for (const Case& c : cases) {
    name.SetText(c.event);
    info_.Value = name.value();
    info_.Duplex = c.before;
    EXPECT_EQ(Command(QPSCAN_CUSTOMIZE_EVENT), com::S_OK);
    EXPECT_EQ(info_.Duplex, c.after) << c.event << " " << c.before;
    EXPECT_EQ(status_, 0u);
  }
  // A Value of 0 counts as no name.
  info_.Value = 0;  // no name: nothing changes
  info_.Duplex = 0;
  EXPECT_EQ(Command(QPSCAN_CUSTOMIZE_EVENT), com::S_OK);
  EXPECT_EQ(info_.Duplex, 0);
}

TEST_F(DispatchTest, FriendlyNumberSelectsANameWithoutATrailingPart) {
  // Number 2 yields the base name followed by " #2", and 0 yields the base name alone.
  info_.Value = 2;
  EXPECT_EQ(Command(QPSCAN_SET_FRIENDLY_NUMBER), com::S_OK);
  EXPECT_EQ(scanner_.friendly_name(), u"Quillon Pagewell 5150 #2");
  info_.Value = 0;
  EXPECT_EQ(Command(QPSCAN_SET_FRIENDLY_NUMBER), com::S_OK);
  EXPECT_EQ(scanner_.friendly_name(), u"Quillon Pagewell 5150");
}

// Net_Name is read from the device's class key and delivered as UTF-8 into a 14-byte area: 13
// bytes at most plus the terminator, never splitting a character.
TEST_F(DispatchTest, NetworkNameIsCutToThirteenBytesAtACharacterBoundary) {
  LowBuffer out(32);
  ASSERT_NE(out.as(), nullptr);
  // Before a device was found: the empty name, even with a value at the top of HKLM.
  {
    // With no class key set, even a Net_Name at the top of HKLM is not read, and the output is set
    // to the empty string.
    registry::Key top(registry::HKEY_LOCAL_MACHINE);
    top.SetString(u"Net_Name", u"not-mine");
    out.as<char>()[0] = 'x';
    info_.Value = out.value();
    EXPECT_EQ(Command(QPSCAN_GET_NETWORKNAME), com::S_OK);
    EXPECT_EQ(std::string(out.as<char>()), "");
  }
  const std::string path = "SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0000";
  registry::Key key;
  ASSERT_EQ(key.Create(registry::Key(registry::HKEY_LOCAL_MACHINE), path), 0u);
  // Points the scanner at a class key created for the test, as if discovery had found device 0000.
  scanner_.set_class_key(path);
  // Sixteen letters are cut to 13. Twelve letters plus é, which takes two bytes in UTF-8, would
  // need 14 bytes, so the é is dropped and 12 bytes remain.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"scanner-1", "scanner-1"},
      {u"abcdefghijklmnop", "abcdefghijklm"},
      {u"abcdefghijkl\u00e9", "abcdefghijkl"},  // the two-byte character would not fit whole
      {u"", ""},
  };
  for (const auto& [stored, delivered] : cases) {
    ASSERT_EQ(key.SetString(u"Net_Name", stored), 0u);
    // Filling with 'x' lets index 14 show any write beyond the 14-byte area.
    std::memset(out.as(), 'x', 32);
    info_.Value = out.value();
    EXPECT_EQ(Command(QPSCAN_GET_NETWORKNAME), com::S_OK);
    EXPECT_EQ(std::string(out.as<char>()), delivered);
    EXPECT_EQ(out.as<char>()[14], 'x') << "written past the 14-byte buffer";
  }
}

// WidthPixels is xExtent minus xPos, for example 1700 − 100 = 1600. Lines is the window's last
// field. WidthBytes follows the mode: 1600 for grey, 1600 × 3 = 4800 for colour, and for bitonal
// the bits are rounded up to bytes (1600 → 200, 1601 → 201). GREY16 is handled like bitonal here.
// PagesScanned is reset to 0.
TEST_F(DispatchTest, ConfigComputesTheGeometry) {
  scanner_.UseScriptedWrap().connected = true;
  struct Case {
    std::int32_t data_type, x_extent;
    std::int32_t pixel_bits, width_bytes;
  };
  const Case cases[] = {{QPSCANMODE_GREY, 1700, 8, 1600},  {QPSCANMODE_BITONAL, 1700, 1, 200},
                        {QPSCANMODE_BITONAL, 1701, 1, 201}, {QPSCANMODE_COLOR, 1700, 24, 4800},
                        {QPSCANMODE_GREY16, 1700, 1, 200}};
  for (const Case& c : cases) {
    info_.Window = {100, 0, c.x_extent, 2200};
    info_.DataType = c.data_type;
    info_.PagesScanned = 9;
    EXPECT_EQ(Scan(QPSCAN_CONFIG), com::S_OK);
    EXPECT_EQ(info_.WidthPixels, c.x_extent - 100);
    EXPECT_EQ(info_.Lines, 2200);
    EXPECT_EQ(info_.PixelBits, c.pixel_bits);
    EXPECT_EQ(info_.WidthBytes, c.width_bytes);
    EXPECT_EQ(info_.PagesScanned, 0);
  }
}

// The configure status is always written to written_. The HRESULT is S_OK for success and lamp
// warm-up, and E_FAIL for a paper jam.
TEST_F(DispatchTest, ConfigAnswersByItsStatus) {
  ScriptedWrap& wrap = scanner_.UseScriptedWrap();
  wrap.connected = true;
  const std::pair<std::uint32_t, HRESULT> cases[] = {
      {0, com::S_OK}, {QPHARDWARE_STATUS_LAMPWARMUP, com::S_OK}, {QPHARDWARE_STATUS_PAPERJAM, com::E_FAIL}};
  for (const auto& [status, answer] : cases) {
    wrap.configure = status;
    EXPECT_EQ(Scan(QPSCAN_CONFIG), answer);
    EXPECT_EQ(static_cast<std::uint32_t>(written_), status);
  }
}

// START performs the first read itself. The second read ends the image, and the next SCAN answers
// 0 bytes without calling the wrap. The SCAN after that reads the next image's data.
TEST_F(DispatchTest, StartDeliversDataAndAnEmptyReadFollowsTheImagesEnd) {
  ScriptedWrap& wrap = scanner_.UseScriptedWrap();
  wrap.connected = true;
  wrap.reads = {{10, 0, false}, {6, QPHARDWARE_STATUS_BACKSIDE, true}, {12, 0, false}};
  EXPECT_EQ(Scan(QPSCAN_START), com::S_OK);
  EXPECT_EQ(written_, 10);
  EXPECT_EQ(buffer_[0], 0xAB);
  EXPECT_EQ(Scan(QPSCAN_SCAN), com::S_OK);
  EXPECT_EQ(written_, 6);
  // A back-side status that arrives with data is not kept as the last status.
  EXPECT_EQ(scanner_.last_status(), 0u) << "the back-side status is no last status";
  EXPECT_EQ(Scan(QPSCAN_SCAN), com::S_OK);
  EXPECT_EQ(written_, 0);
  EXPECT_EQ(wrap.read_calls, 2) << "the empty read does not reach the wrap";
  EXPECT_EQ(Scan(QPSCAN_SCAN), com::S_OK);
  EXPECT_EQ(written_, 12);
  EXPECT_EQ(wrap.read_calls, 3);
}

TEST_F(DispatchTest, SkewIsRepeatedAtAFailedFinish) {
  ScriptedWrap& wrap = scanner_.UseScriptedWrap();
  wrap.connected = true;
  struct Case {
    std::uint32_t finish;
    HRESULT answer;
  };
  // A skew from the read becomes the last scan error. A FINISH whose wrap finish fails answers
  // with that skew rather than the finish's own status, and a successful finish answers S_OK. Both
  // cases run on one wrap.
  for (const Case& c : {Case{QPHARDWARE_STATUS_PAPERJAM, static_cast<HRESULT>(QPHARDWARE_STATUS_DOCSKEW)},
                        Case{0, com::S_OK}}) {
    wrap.reads = {{0, QPHARDWARE_STATUS_DOCSKEW, false}};
    EXPECT_EQ(static_cast<std::uint32_t>(Scan(QPSCAN_SCAN)), QPHARDWARE_STATUS_DOCSKEW);
    EXPECT_EQ(scanner_.last_scan_error(), QPHARDWARE_STATUS_DOCSKEW);
    wrap.finish = c.finish;
    EXPECT_EQ(Scan(QPSCAN_FINISH), c.answer);
    EXPECT_EQ(written_, 0);
  }
  // A failed start is answered with its status and is the last scan error.
  wrap.start = QPHARDWARE_STATUS_ADF_EMPTY;
  EXPECT_EQ(static_cast<std::uint32_t>(Scan(QPSCAN_START)), QPHARDWARE_STATUS_ADF_EMPTY);
  wrap.finish = QPHARDWARE_STATUS_PAPERJAM;
  // After a failed start, a failed finish answers with its own status, because only a skew is
  // repeated.
  EXPECT_EQ(static_cast<std::uint32_t>(Scan(QPSCAN_FINISH)), QPHARDWARE_STATUS_PAPERJAM);
}

}  // namespace
}  // namespace pw::qppw5150
