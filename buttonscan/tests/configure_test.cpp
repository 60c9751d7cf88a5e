// Configure and ConfigureFromSourceData as the triplets the source receives, and what they write into the record.
#include <gtest/gtest.h>

#include "platform/memory/global_memory.h"
#include "scripted_source.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {
namespace {

using namespace twain;
using testing::Bytes;
using testing::ContainerRule;
using testing::DefaultInfo;
using testing::LowBuffer;
using testing::Rule;
using testing::SourceLibrary;
using Trace = std::vector<std::string>;

// Each test starts from a wrapper connected to a scripted source that has no rules and an empty
// trace. The trace therefore holds only the triplets the test itself causes.
class ConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(source_.loaded());
    source_.control().UseScriptedBackend({});
    // Connecting fills info_ and sends its own triplets, which ClearTrace then drops.
    ASSERT_EQ(wrap_.Connect(&info_, SourceLibrary::Path().c_str()), QPHARDWARE_STATUS_OK);
    source_.control().ClearTrace();
  }
  std::uint32_t Configure(const std::string& options) {
    // The options go into the 4096-byte low buffer and its value into info_.Value; empty options
    // leave Value 0, so the wrapper receives no options.
    text_.SetText(options);
    info_.Value = options.empty() ? 0 : text_.value();
    return wrap_.Configure(&info_);
  }
  // The lines of the trace from the first that starts with `from`, `count` of them.
  Trace Part(const std::string& from, std::size_t count) {
    // rfind(from, 0) == 0 is a prefix test. The slice is cut short when the trace ends, and an
    // empty Trace comes back when no line matches, which fails any non-empty expectation.
    const Trace trace = source_.control().Trace();
    for (std::size_t i = 0; i < trace.size(); ++i) {
      if (trace[i].rfind(from, 0) == 0) return Trace(trace.begin() + i, trace.begin() + std::min(trace.size(), i + count));
    }
    return {};
  }

  // The loaded source library; its control() scripts the answers and records each triplet as a
  // trace line.
  SourceLibrary source_;
  // The wrapper under test; every Configure call goes through it with info_.
  CTWAINwrapOver wrap_;
  // The record passed to Connect and Configure; tests reset it with DefaultInfo before each case.
  _QPSCANINFO info_ = DefaultInfo();
  // Holds the options text whose value Configure passes on in info_.Value.
  LowBuffer text_{4096};
};

TEST_F(ConfigureTest, GreyFeederScanGoldenTrace) {
  info_.Window = {100, 0, 1800, 2200};
  ASSERT_EQ(Configure(""), QPHARDWARE_STATUS_OK);
  // In the layout line, 8:32768 is 8.5 inches, the 1700-dot width at 200 dpi, and 11 is the
  // 2200-line height. The left and top are 0 because the window was moved.
  EXPECT_EQ(source_.control().Trace(),
            (Trace{
                "SET CAP_INDICATORS ONEVALUE BOOL 0",
                "SET ICAP_XFERMECH ONEVALUE UINT16 2",
                "GET CAP_FEEDERENABLED",
                "SET CAP_AUTOMATICSENSEMEDIUM ONEVALUE BOOL 0",
                "SET CAP_FEEDERENABLED ONEVALUE BOOL 1",
                "SET CAP_XFERCOUNT ONEVALUE INT16 -1",
                "SET CAP_DUPLEXENABLED ONEVALUE BOOL 0",
                "SET ICAP_PIXELTYPE ONEVALUE UINT16 1",
                "SET ICAP_COMPRESSION ONEVALUE UINT16 0",
                "SET ICAP_XRESOLUTION ONEVALUE FIX32 200",
                "GETCURRENT ICAP_PHYSICALHEIGHT",
                "GETCURRENT ICAP_MINIMUMWIDTH",
                "GETCURRENT ICAP_MINIMUMHEIGHT",
                "SET IMAGELAYOUT 0 0 8:32768 11",
                "SET 0x8035 ONEVALUE BOOL 0",
                "SET CAP_DOUBLEFEEDDETECTION ARRAY UINT16 -",
                "SET ICAP_AUTOMATICBORDERDETECTION ONEVALUE BOOL 0",
                "SET ICAP_AUTOMATICLENGTHDETECTION ONEVALUE BOOL 0",
                "SET ICAP_AUTOMATICDESKEW ONEVALUE BOOL 0",
                "SET ICAP_AUTOMATICCOLORENABLED ONEVALUE BOOL 0",
                "SET ICAP_AUTODISCARDBLANKPAGES ONEVALUE INT32 -2",
                "SET 0x8036 ONEVALUE INT32 0",
                "SET ICAP_FILTER ONEVALUE UINT16 3",
                "SET ICAP_ROTATION ONEVALUE FIX32 0",
                "SET ICAP_BRIGHTNESS ONEVALUE FIX32 0",
                "SET ICAP_CONTRAST ONEVALUE FIX32 0",
                "SET CAP_FEEDERENABLED ONEVALUE BOOL 1",
            }));
  // The window moved to the origin.
  EXPECT_EQ(info_.Window.xPos, 0);
  // xExtent loses the old xPos, 1800 - 100 = 1700, while the height is unchanged.
  EXPECT_EQ(info_.Window.xExtent, 1700);
  EXPECT_EQ(info_.Window.yExtent, 2200);
}

TEST_F(ConfigureTest, OptionsAndRecordFieldsTurnIntoCapabilities) {
  // Each case gives the options text, three record fields, the trace line where the comparison
  // starts and the lines expected from there.
  struct Case {
    const char* name;
    std::string options;
    std::int32_t data_type;
    std::int32_t color_drop_out;
    std::int32_t compression;
    std::string from;
    Trace expected;
  };
  // BDR=3 with Despeckle gives reduction 1, the Bayer halftone and noise filter 1. The record's
  // red drop-out 0xFF gives way to ColorDropout=0, while green 0xFF00 gives filter 1. 4294967298
  // is 2^32 + 2: it does not wrap to 2, which would mean 180, but leaves rotation 0.
  const Case cases[] = {
      {"halftone Bayer with despeckle", "BDR=3 Despeckle=1", QPSCANMODE_BITONAL, 0, 0, "SET ICAP_PIXELTYPE",
       {"SET ICAP_PIXELTYPE ONEVALUE UINT16 0", "SET ICAP_BITDEPTHREDUCTION ONEVALUE UINT16 1",
        "SET ICAP_HALFTONES ONEVALUE STR32 \"Bayer\"", "SET ICAP_NOISEFILTER ONEVALUE INT32 1",
        "SET ICAP_FILTER ONEVALUE UINT16 3", "SET ICAP_THRESHOLD ONEVALUE FIX32 127"}},
      {"BDR=7 is no reduction: the source's current one is asked", "BDR=7", QPSCANMODE_BITONAL, 0, 0,
       "SET ICAP_PIXELTYPE",
       {"SET ICAP_PIXELTYPE ONEVALUE UINT16 0", "GETCURRENT ICAP_BITDEPTHREDUCTION",
        "SET ICAP_NOISEFILTER ONEVALUE INT32 0", "SET ICAP_FILTER ONEVALUE UINT16 3"}},
      {"ColorDropout=0 overrides the record's red", "ColorDropout=0", QPSCANMODE_GREY, 0xFF, 0, "SET ICAP_FILTER",
       {"SET ICAP_FILTER ONEVALUE UINT16 3"}},
      {"the record's green without the key", "", QPSCANMODE_GREY, 0xFF00, 0, "SET ICAP_FILTER",
       {"SET ICAP_FILTER ONEVALUE UINT16 1"}},
      {"automatic rotation sends no back-side flip", "RotateImage=4 FlipBackSide=1", QPSCANMODE_GREY, 0, 0,
       "SET ICAP_FILTER", {"SET ICAP_FILTER ONEVALUE UINT16 3", "SET ICAP_AUTOMATICROTATE ONEVALUE BOOL 1",
                           "SET ICAP_BRIGHTNESS ONEVALUE FIX32 0"}},
      {"rotation 180 and the flip off", "RotateImage=2 FlipBackSide=0", QPSCANMODE_GREY, 0, 0, "SET ICAP_ROTATION",
       {"SET ICAP_ROTATION ONEVALUE FIX32 180", "SET 0x807B ONEVALUE BOOL 0"}},
      {"a number beyond 32 bits is unreadable", "RotateImage=4294967298", QPSCANMODE_GREY, 0, 0, "SET ICAP_ROTATION",
       {"SET ICAP_ROTATION ONEVALUE FIX32 0", "SET ICAP_BRIGHTNESS ONEVALUE FIX32 0"}},
      {"compression bit 2 asks for the JPEG switch", "", QPSCANMODE_GREY, 0, 4, "SET ICAP_COMPRESSION",
       {"SET ICAP_COMPRESSION ONEVALUE UINT16 0", "SET 0x806C ONEVALUE BOOL 1", "SET ICAP_JPEGQUALITY ONEVALUE INT16 0",
        "SET ICAP_XRESOLUTION ONEVALUE FIX32 200"}},
      {"colour with automatic colour detection", "AutoColorDetect=1", QPSCANMODE_COLOR, 0, 0, "SET ICAP_PIXELTYPE",
       {"SET ICAP_PIXELTYPE ONEVALUE UINT16 0", "GETCURRENT ICAP_BITDEPTHREDUCTION",
        "SET ICAP_NOISEFILTER ONEVALUE INT32 0", "SET ICAP_FILTER ONEVALUE UINT16 3",
        "SET ICAP_THRESHOLD ONEVALUE FIX32 127", "SET ICAP_PIXELTYPE ONEVALUE UINT16 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty trace and a fresh record, so earlier cases cannot leak into
    // the slice.
    source_.control().ClearTrace();
    info_ = DefaultInfo();
    info_.DataType = c.data_type;
    info_.ColorDropOut = c.color_drop_out;
    info_.Compression = c.compression;
    // The stand-in offers no JPEG compression: the test only watches what is sent.
    source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_COMPRESSION, TWRC_SUCCESS, 0, 1));
    Configure(c.options);
    // Compares only the slice starting at c.from; lines before it, and any after the expected
    // count, are not checked.
    EXPECT_EQ(Part(c.from, c.expected.size()), c.expected);
  }
}

// The first set of 250 dpi is refused with TWCC_BADVALUE. The wrapper then reads the condition
// (the STATUS line), asks for the offered list and sets a value from it: 300 when 200, 300 and 600
// are offered, 200 when only 100 and 200 are.
TEST_F(ConfigureTest, RefusedResolutionFallsBackToTheOfferedOnes) {
  struct Case {
    std::vector<std::int16_t> offered;
    std::string expected;
  };
  const Case cases[] = {{{200, 300, 600}, "SET ICAP_XRESOLUTION ONEVALUE FIX32 300"},
                        {{100, 200}, "SET ICAP_XRESOLUTION ONEVALUE FIX32 200"}};
  for (const Case& c : cases) {
    source_.control().ClearTrace();
    Bytes list;
    // Enumeration bytes as the TWAIN container lays them out: item type, item count, current
    // index, default index, then the FIX32 items.
    list.u16(TWTY_FIX32).u32(static_cast<std::uint32_t>(c.offered.size())).u32(0).u32(0);
    for (std::int16_t dpi : c.offered) list.fix(dpi);
    // The three rules answer, in order, the refused set, the list request and the retried set.
    source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_XRESOLUTION, TWRC_FAILURE, TWCC_BADVALUE, 1));
    source_.control().AddRule(ContainerRule(MSG_GET, ICAP_XRESOLUTION, TWON_ENUMERATION, list, 1));
    source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_XRESOLUTION, TWRC_SUCCESS, 0, 1));
    info_ = DefaultInfo();
    info_.Xresolution = 250;
    EXPECT_EQ(Configure(""), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(Part("SET ICAP_XRESOLUTION", 4),
              (Trace{"SET ICAP_XRESOLUTION ONEVALUE FIX32 250", "STATUS", "GET ICAP_XRESOLUTION", c.expected}));
  }
}

TEST_F(ConfigureTest, WindowGrowsToTheSourcesMinimumAndBadResolutionsAreRefused) {
  // 100 lines is below the source's minimum. At 200 dpi the 1-inch minimum is 200 lines, so Lines
  // and yExtent become 200 and the layout's bottom is 1 inch.
  info_.Window = {0, 0, 1700, 100};
  info_.Lines = 100;
  ASSERT_EQ(Configure(""), QPHARDWARE_STATUS_OK);  // minimum height 1 inch at 200 dpi
  EXPECT_EQ(info_.Lines, 200);
  EXPECT_EQ(info_.Window.yExtent, 200);
  EXPECT_EQ(Part("SET IMAGELAYOUT", 1), (Trace{"SET IMAGELAYOUT 0 0 8:32768 1"}));

  source_.control().ClearTrace();
  info_ = DefaultInfo();
  // A zero vertical resolution makes Configure fail before any triplet is sent, so the trace stays
  // empty.
  info_.Yresolution = 0;
  EXPECT_EQ(Configure(""), QPHARDWARE_STATUS_FAIL);
  EXPECT_TRUE(source_.control().Trace().empty());
}

TEST_F(ConfigureTest, VrsGammaSendsTheBuiltInCurves) {
  // Tone curves in SupportedDataTypes together with AutoBack 0x800 produce these sends: 0x8067
  // gets 2, length detection is switched on where the golden trace sends 0, and the overscan set
  // is followed by the built-in RGB response.
  info_.SupportedDataTypes = QPSCANMODE_USE_VRS_GAMMA;
  info_.DataType = QPSCANMODE_COLOR;
  info_.AutoBack = 0x800;
  ASSERT_EQ(Configure(""), QPHARDWARE_STATUS_OK);
  EXPECT_EQ(Part("SET 0x8067", 2), (Trace{"SET 0x8067 ONEVALUE UINT16 2", "SET 0x808B ONEVALUE BOOL 1"}));
  EXPECT_EQ(Part("SET ICAP_AUTOMATICLENGTHDETECTION", 1), (Trace{"SET ICAP_AUTOMATICLENGTHDETECTION ONEVALUE BOOL 1"}));
  EXPECT_EQ(Part("SET ICAP_OVERSCAN", 2),
            (Trace{"SET ICAP_OVERSCAN ONEVALUE UINT16 1", "RGBRESPONSE 0/0/0 14/13/15 51/52/62 84/85/90 93/93/93"}));
}

TEST_F(ConfigureTest, SourceDataIsSentOnlyFromALiveBlockLargeEnough) {
  // Six bytes in a movable global block; below, Negative carries the length and Mirror the block's
  // handle cut to 32 bits.
  const std::vector<std::uint8_t> saved = {1, 2, 3, 4, 5, 6};
  platform::memory::GlobalBlock block(platform::memory::GlobalAlloc(platform::memory::kGhnd, saved.size()));
  // The bytes are copied under lock and the block is unlocked again before the wrapper sees it.
  std::memcpy(platform::memory::GlobalLock(block.get()), saved.data(), saved.size());
  platform::memory::GlobalUnlock(block.get());
  struct Case {
    const char* name;
    std::int32_t negative;
    std::int32_t mirror;
    std::uint32_t status;
    bool sent;
  };
  // A zero length sends nothing and succeeds. A length of 7 against the six-byte block, or a
  // handle that names no block, fails without sending.
  const Case cases[] = {
      {"no length: nothing sent", 0, static_cast<std::int32_t>(block.get()), QPHARDWARE_STATUS_OK, false},
      {"the whole block", 6, static_cast<std::int32_t>(block.get()), QPHARDWARE_STATUS_OK, true},
      {"longer than the block", 7, static_cast<std::int32_t>(block.get()), QPHARDWARE_STATUS_FAIL, false},
      {"no such block", 6, 0x7654321, QPHARDWARE_STATUS_FAIL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.control().ClearTrace();
    info_ = DefaultInfo();
    info_.DataType = QPSCANMODE_DSDATA;
    info_.Value = 0x4477;
    info_.Negative = c.negative;
    info_.Mirror = c.mirror;
    info_.Endorser = 3;
    // In every case Value and Endorser come back 0, whatever the status.
    EXPECT_EQ(wrap_.ConfigureFromSourceData(&info_), c.status);
    EXPECT_EQ(info_.Value, 0);
    EXPECT_EQ(info_.Endorser, 0);
    const Trace trace = source_.control().Trace();
    // When data is sent, it is the first triplet and carries the length followed by the six bytes.
    EXPECT_EQ(!trace.empty() && trace.front() == "CUSTOMDSDATA 6 1 2 3 4 5 6", c.sent);
  }
}

TEST_F(ConfigureTest, SourceDataReadsTheSourcesSettingsBack) {
  // The record asks for duplex while the source's current duplex reads false, and the layout read
  // below fails with a sequence error.
  info_.DataType = QPSCANMODE_DSDATA;
  info_.Value = 0x4478;
  info_.Duplex = 1;
  source_.control().AddRule(
      ContainerRule(MSG_GETCURRENT, CAP_DUPLEXENABLED, TWON_ONEVALUE, Bytes().u16(TWTY_BOOL).u16(0).u16(0), 1));
  source_.control().AddRule(Rule(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, 0, TWRC_FAILURE, TWCC_SEQERROR));
  ASSERT_EQ(wrap_.ConfigureFromSourceData(&info_), QPHARDWARE_STATUS_OK);
  // Connect switched automatic sensing on, so the feeder is enabled without asking.
  EXPECT_EQ(Part("SET CAP_INDICATORS", 9),
            (Trace{"SET CAP_INDICATORS ONEVALUE BOOL 0", "SET ICAP_XFERMECH ONEVALUE UINT16 2",
                   "SET CAP_XFERCOUNT ONEVALUE INT16 -1", "GETCURRENT CAP_AUTOMATICSENSEMEDIUM",
                   "SET CAP_FEEDERENABLED ONEVALUE BOOL 1", "GETCURRENT 0x8021", "STATUS",
                   "GETCURRENT CAP_FEEDERLOADED", "GETCURRENT CAP_DUPLEXENABLED"}));
  // After the read-backs, the record's duplex is sent to the source.
  EXPECT_EQ(Part("SET CAP_DUPLEXENABLED", 1), (Trace{"SET CAP_DUPLEXENABLED ONEVALUE BOOL 1"}));
  EXPECT_EQ(info_.ScanHardware, static_cast<std::int32_t>(QPSCANHRDW_ADF));
  EXPECT_EQ(info_.Xresolution, 300);  // the source's
  EXPECT_EQ(info_.PixelBits, 24);     // its pixel type is RGB
  EXPECT_EQ(info_.Window.xExtent, 0);  // a failed layout read leaves every edge 0
  EXPECT_EQ(info_.WidthBytes, 0);
}

// One-value container bytes of each item type the tests answer with.
std::vector<std::uint8_t> Fix(std::int16_t whole) { return Bytes().u16(TWTY_FIX32).fix(whole); }
// A one-value item occupies 4 bytes, so a 16-bit value is followed by a zero pad; Bool uses the
// same layout.
std::vector<std::uint8_t> Uint16(std::uint16_t v) { return Bytes().u16(TWTY_UINT16).u16(v).u16(0); }
std::vector<std::uint8_t> Bool(bool v) { return Bytes().u16(TWTY_BOOL).u16(v ? 1 : 0).u16(0); }
// A STR255 item is padded to 256 bytes by text().
std::vector<std::uint8_t> Name(const std::string& name) { return Bytes().u16(TWTY_STR255).text(name, 256); }
// An enumeration of names with current and default index 0, each item padded like Name.
std::vector<std::uint8_t> Names(const std::vector<std::string>& names) {
  Bytes list;
  list.u16(TWTY_STR255).u32(static_cast<std::uint32_t>(names.size())).u32(0).u32(0);
  for (const std::string& name : names) list.text(name, 256);
  return list;
}

// Counts the lines beginning with start, using the same prefix test as Part.
std::size_t Count(const Trace& trace, const std::string& start) {
  std::size_t n = 0;
  for (const std::string& line : trace) n += line.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

// Dynamic threshold: the source's current brightness and contrast merged with the
// record's, sent once; step 24 and the fixed threshold are left out.
TEST_F(ConfigureTest, DynamicThresholdMergesTheSourcesBrightnessAndContrast) {
  // The record values in these cases fit t = (value - 50) * 20: intensity 70 gives 400, contrast
  // 45 gives -100.
  struct Case {
    std::int16_t brightness, contrast;  // the source's current values
    std::int32_t intensity, record_contrast;
    std::string sent_brightness, sent_contrast;
  };
  const Case cases[] = {
      {200, -500, 70, 30, "520", "-700"},  // t 400: 200 + 400 * 800 / 1000; t -400: -500 - 400 * 500 / 1000
      {0, 300, 60, 50, "200", "300"},      // a current 0 takes t; t 0 keeps the current value
      {-100, 100, 40, 45, "-280", "-10"},  // t -200: -100 - 200 * 900 / 1000; t -100: 100 - 100 * 1100 / 1000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent_brightness);
    source_.control().ClearTrace();
    // In these cases the source's current bit-depth reduction is 4, and the trace expects that 4
    // to be set back unchanged before brightness and contrast are read.
    source_.control().AddRule(ContainerRule(MSG_GETCURRENT, ICAP_BITDEPTHREDUCTION, TWON_ONEVALUE, Uint16(4), 1));
    source_.control().AddRule(ContainerRule(MSG_GETCURRENT, ICAP_BRIGHTNESS, TWON_ONEVALUE, Fix(c.brightness), 1));
    source_.control().AddRule(ContainerRule(MSG_GETCURRENT, ICAP_CONTRAST, TWON_ONEVALUE, Fix(c.contrast), 1));
    info_ = DefaultInfo();
    info_.DataType = QPSCANMODE_BITONAL;
    info_.Intensity = c.intensity;
    info_.Contrast = c.record_contrast;
    ASSERT_EQ(Configure("Despeckle=0"), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(Part("GETCURRENT ICAP_BITDEPTHREDUCTION", 6),
              (Trace{"GETCURRENT ICAP_BITDEPTHREDUCTION", "SET ICAP_BITDEPTHREDUCTION ONEVALUE UINT16 4",
                     "GETCURRENT ICAP_BRIGHTNESS", "GETCURRENT ICAP_CONTRAST",
                     "SET ICAP_BRIGHTNESS ONEVALUE FIX32 " + c.sent_brightness,
                     "SET ICAP_CONTRAST ONEVALUE FIX32 " + c.sent_contrast}));
    const Trace trace = source_.control().Trace();
    // Brightness is set exactly once, with the merged value; no second set follows later.
    EXPECT_EQ(Count(trace, "SET ICAP_BRIGHTNESS"), 1u) << "step 24 is skipped";
    EXPECT_EQ(Count(trace, "SET ICAP_THRESHOLD"), 0u);
  }
}

TEST_F(ConfigureTest, BrightnessAndContrastAwayFromTheMiddle) {
  struct Case {
    const char* name;
    std::int32_t data_type, supported, intensity, contrast;
    Trace expected;
  };
  // With the same mapping, grey with 80 and 20 gives 600 and -600, colour with 100 and 0 gives the
  // extremes 1000 and -1000, and tone curves force both to 0.
  const Case cases[] = {
      {"grey", QPSCANMODE_GREY, 0, 80, 20,
       {"SET ICAP_BRIGHTNESS ONEVALUE FIX32 600", "SET ICAP_CONTRAST ONEVALUE FIX32 -600"}},
      {"colour, the extremes", QPSCANMODE_COLOR, 0, 100, 0,
       {"SET ICAP_BRIGHTNESS ONEVALUE FIX32 1000", "SET ICAP_CONTRAST ONEVALUE FIX32 -1000"}},
      {"tone curves take them over", QPSCANMODE_GREY, QPSCANMODE_USE_VRS_GAMMA, 80, 20,
       {"SET ICAP_BRIGHTNESS ONEVALUE FIX32 0", "SET ICAP_CONTRAST ONEVALUE FIX32 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.control().ClearTrace();
    info_ = DefaultInfo();
    info_.DataType = c.data_type;
    info_.SupportedDataTypes = c.supported;
    info_.Intensity = c.intensity;
    info_.Contrast = c.contrast;
    ASSERT_EQ(Configure(""), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(Part("SET ICAP_BRIGHTNESS", 2), c.expected);
  }
}

// A window longer than the source's physical height switches long documents on.
TEST_F(ConfigureTest, LongDocuments) {
  struct Case {
    std::int32_t lines;
    bool long_document;
  };
  for (const Case& c : {Case{2800, false}, Case{2801, true}, Case{6000, true}}) {
    SCOPED_TRACE(c.lines);
    source_.control().ClearTrace();
    // The source reports a physical height of 14 inches. That is 2800 lines at 200 dpi, so 2800
    // stays short and 2801 is the first long document.
    source_.control().AddRule(ContainerRule(MSG_GETCURRENT, ICAP_PHYSICALHEIGHT, TWON_ONEVALUE, Fix(14), 1));
    info_ = DefaultInfo();
    info_.Window.yExtent = c.lines;  // 14 inches at 200 dpi are 2800 lines
    info_.Lines = c.lines;
    ASSERT_EQ(Configure(""), QPHARDWARE_STATUS_OK);
    // A long document sets 0x8046 to 1 and 0x8087 to 0 right after the height read; a short one
    // goes on to read the minimum width and height.
    const Trace expected = c.long_document ? Trace{"GETCURRENT ICAP_PHYSICALHEIGHT", "SET 0x8046 ONEVALUE BOOL 1",
                                                   "SET 0x8087 ONEVALUE BOOL 0"}
                                           : Trace{"GETCURRENT ICAP_PHYSICALHEIGHT", "GETCURRENT ICAP_MINIMUMWIDTH",
                                                   "GETCURRENT ICAP_MINIMUMHEIGHT"};
    EXPECT_EQ(Part("GETCURRENT ICAP_PHYSICALHEIGHT", 3), expected);
  }
  // Without the physical height the configuration ends there.
  source_.control().ClearTrace();
  // A refused height read makes Configure fail before the image layout is set.
  source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, ICAP_PHYSICALHEIGHT, TWRC_FAILURE,
                                 TWCC_CAPUNSUPPORTED, 1));
  info_ = DefaultInfo();
  EXPECT_NE(Configure(""), QPHARDWARE_STATUS_OK);
  EXPECT_EQ(Count(source_.control().Trace(), "SET IMAGELAYOUT"), 0u);
}

TEST_F(ConfigureTest, DoubleFeedAndEndorser) {
  struct Case {
    const char* name;
    std::int32_t auto_back, scan_direction, endorser, hardware;
    Trace expected;  // from the double-feed detection on
  };
  // AutoBack 0x100 sends response 0, and 0x200 with ScanDirection 1 sends 1; with neither,
  // detection goes as an empty array. The endorser number goes to 0x8062 after AUTOFEED, which is
  // 0 on the feeder and 1 on the flatbed.
  const Case cases[] = {
      {"ultrasonic, stop", 0x100, 0, 0, QPSCANHRDW_ADF,
       {"SET CAP_DOUBLEFEEDDETECTION ONEVALUE UINT16 0", "SET CAP_DOUBLEFEEDDETECTIONRESPONSE ONEVALUE UINT16 0",
        "SET ICAP_AUTOMATICBORDERDETECTION ONEVALUE BOOL 0"}},
      {"ultrasonic, stop and wait", 0x200, 1, 0, QPSCANHRDW_ADF,
       {"SET CAP_DOUBLEFEEDDETECTION ONEVALUE UINT16 0", "SET CAP_DOUBLEFEEDDETECTIONRESPONSE ONEVALUE UINT16 1",
        "SET ICAP_AUTOMATICBORDERDETECTION ONEVALUE BOOL 0"}},
      {"endorser on the feeder, which feeds by itself", 0, 0, 5, QPSCANHRDW_ADF,
       {"SET CAP_DOUBLEFEEDDETECTION ARRAY UINT16 -", "SET CAP_AUTOFEED ONEVALUE BOOL 0",
        "SET 0x8062 ONEVALUE UINT16 5"}},
      {"endorser on the flatbed feeds by hand", 0, 0, 2, QPSCANHRDW_FLATBED,
       {"SET CAP_DOUBLEFEEDDETECTION ARRAY UINT16 -", "SET CAP_AUTOFEED ONEVALUE BOOL 1",
        "SET 0x8062 ONEVALUE UINT16 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.control().ClearTrace();
    info_ = DefaultInfo();
    info_.AutoBack = c.auto_back;
    info_.ScanDirection = c.scan_direction;
    info_.Endorser = c.endorser;
    info_.ScanHardware = c.hardware;
    ASSERT_EQ(Configure(""), QPHARDWARE_STATUS_OK);
    EXPECT_EQ(Part("SET CAP_DOUBLEFEEDDETECTION", c.expected.size()), c.expected);
  }
}

TEST_F(ConfigureTest, JpegQualityAndTheToleratedRefusals) {
  struct Case {
    const char* name;
    std::int32_t compression, supported;
    std::uint16_t refusal;  // the condition of a refused 0x806C and quality; 0: accepted
    std::uint32_t status;
    Trace expected;  // the sets from the compression on, without the status queries
  };
  // Compression holds the quality in its upper 16 bits. 0x00500001 sends ICAP_COMPRESSION 6 with
  // quality 0x50 = 80, and 0x01F4 = 500 is held to 100. Compression 4 under tone curves sends
  // compression 0 with quality 80.
  const Case cases[] = {
      {"quality 80", 0x00500001, 0, 0, QPHARDWARE_STATUS_OK,
       {"SET ICAP_COMPRESSION ONEVALUE UINT16 6", "SET 0x806C ONEVALUE BOOL 1",
        "SET ICAP_JPEGQUALITY ONEVALUE INT16 80", "SET ICAP_XRESOLUTION ONEVALUE FIX32 200"}},
      {"quality above 100 is 100", 0x01F40001, 0, 0, QPHARDWARE_STATUS_OK,
       {"SET ICAP_COMPRESSION ONEVALUE UINT16 6", "SET 0x806C ONEVALUE BOOL 1",
        "SET ICAP_JPEGQUALITY ONEVALUE INT16 100", "SET ICAP_XRESOLUTION ONEVALUE FIX32 200"}},
      {"no quality under tone curves is 80", 4, QPSCANMODE_USE_VRS_GAMMA, 0, QPHARDWARE_STATUS_OK,
       {"SET ICAP_COMPRESSION ONEVALUE UINT16 0", "SET 0x806C ONEVALUE BOOL 1",
        "SET ICAP_JPEGQUALITY ONEVALUE INT16 80", "SET ICAP_XRESOLUTION ONEVALUE FIX32 200"}},
      {"an unsupported capability counts as set", 0x00500001, 0, TWCC_CAPUNSUPPORTED, QPHARDWARE_STATUS_OK,
       {"SET ICAP_COMPRESSION ONEVALUE UINT16 6", "SET 0x806C ONEVALUE BOOL 1",
        "SET ICAP_JPEGQUALITY ONEVALUE INT16 80", "SET ICAP_XRESOLUTION ONEVALUE FIX32 200"}},
      {"so does a sequence error", 0x00500001, 0, TWCC_CAPSEQERROR, QPHARDWARE_STATUS_OK,
       {"SET ICAP_COMPRESSION ONEVALUE UINT16 6", "SET 0x806C ONEVALUE BOOL 1",
        "SET ICAP_JPEGQUALITY ONEVALUE INT16 80", "SET ICAP_XRESOLUTION ONEVALUE FIX32 200"}},
      {"any other refusal ends the configuration", 0x00500001, 0, TWCC_BADVALUE, QPHARDWARE_STATUS_FAIL,
       {"SET ICAP_COMPRESSION ONEVALUE UINT16 6", "SET 0x806C ONEVALUE BOOL 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.control().ClearTrace();
    source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_COMPRESSION, TWRC_SUCCESS, 0, 1));
    // The refusal rules answer the next 0x806C and quality sets with the case's condition; with 0
    // both sets are accepted.
    if (c.refusal != 0) {
      source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, 0x806C, TWRC_FAILURE, c.refusal, 1));
      source_.control().AddRule(
          Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_JPEGQUALITY, TWRC_FAILURE, c.refusal, 1));
    }
    info_ = DefaultInfo();
    info_.Compression = c.compression;
    info_.SupportedDataTypes = c.supported;
    // CAPUNSUPPORTED and CAPSEQERROR are tolerated and the run goes on; BADVALUE stops it right
    // after the 0x806C set.
    EXPECT_EQ(Configure(""), c.status);
    Trace sets;
    bool from = false;
    // Collects lines from the first compression set on, skipping STATUS lines and stopping once as
    // many lines as expected have been taken.
    for (const std::string& line : source_.control().Trace()) {
      from = from || line.rfind("SET ICAP_COMPRESSION", 0) == 0;
      if (from && line != "STATUS" && sets.size() < c.expected.size()) sets.push_back(line);
    }
    EXPECT_EQ(sets, c.expected);
  }
}

// ConfigureFromSourceData: what the source's settings say comes back into the record.
TEST_F(ConfigureTest, SourceDataReadBacks) {
  info_ = DefaultInfo();
  info_.DataType = QPSCANMODE_DSDATA;
  info_.ADF = 0;  // no feeder selection: the names below serve the compression read-back only
  info_.Sheetfed = 0;
  // AutoBack 0x200 and ScanDirection 0 are overwritten by the double-feed read-back below.
  info_.AutoBack = 0x200;
  info_.ScanDirection = 0;
  info_.Compression = 0x00500001;
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_DOUBLEFEEDDETECTION, TWON_ONEVALUE, Uint16(0), 1));
  source_.control().AddRule(
      ContainerRule(MSG_GETCURRENT, CAP_DOUBLEFEEDDETECTIONRESPONSE, TWON_ONEVALUE, Uint16(1), 1));
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, 0x8021, TWON_ONEVALUE, Name("Colour"), 1));
  source_.control().AddRule(
      ContainerRule(MSG_GET, 0x8021, TWON_ENUMERATION, Names({"Mono Text", "Colour", "Grey"}), 1));
  // Two compression sets succeed, one for each setting that gets visited.
  source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_COMPRESSION, TWRC_SUCCESS, 0, 2));
  // 0x8050 reads 3, which shows up as AutoBack bit 0x4000.
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, 0x8050, TWON_ONEVALUE, Uint16(3), 1));
  ASSERT_EQ(wrap_.ConfigureFromSourceData(&info_), QPHARDWARE_STATUS_OK);
  // Double feed: ultrasonic with stop-and-wait.
  EXPECT_EQ(info_.AutoBack & 0x300, 0x100);
  EXPECT_EQ(info_.ScanDirection, 1);
  // Compression over every setting but the "Mono" one, then the first one again.
  Trace names;
  // Keeps only the setting-name and compression sets, in their order.
  for (const std::string& line : source_.control().Trace()) {
    if (line.rfind("SET 0x8021", 0) == 0 || line.rfind("SET ICAP_COMPRESSION", 0) == 0) names.push_back(line);
  }
  // "Mono Text" is skipped, JPEG is set on "Colour" and then "Grey", and the current "Colour" is
  // restored at the end.
  EXPECT_EQ(names, (Trace{"SET 0x8021 ONEVALUE STR255 \"Colour\"", "SET ICAP_COMPRESSION ONEVALUE UINT16 6",
                          "SET 0x8021 ONEVALUE STR255 \"Grey\"", "SET ICAP_COMPRESSION ONEVALUE UINT16 6",
                          "SET 0x8021 ONEVALUE STR255 \"Colour\""}));
  EXPECT_EQ(info_.Compression & 1, 1);
  EXPECT_EQ(info_.AutoBack & 0x4000, 0x4000);  // 0x8050 read 3

  // A 0x8050 of 2 and a source without setting names: bit 14 stays clear, JPEG goes.
  source_.control().ClearTrace();
  // With setting names unsupported no name pass runs, and bit 0 of Compression ends up cleared.
  source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, 0x8021, TWRC_FAILURE,
                                 TWCC_CAPUNSUPPORTED, 1));
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, 0x8050, TWON_ONEVALUE, Uint16(2), 1));
  // AutoBack, Compression and Value are reset so that only the second run's read-backs are seen.
  info_.AutoBack = 0;
  info_.Compression = 0x00500001;
  info_.Value = 0;
  ASSERT_EQ(wrap_.ConfigureFromSourceData(&info_), QPHARDWARE_STATUS_OK);
  EXPECT_EQ(info_.AutoBack & 0x4000, 0);
  EXPECT_EQ(info_.Compression & 1, 0);
}

// The feeder's setting name: a "Flatbed" one is switched to the first other one
// whose camera is on; the feeder empty with manual feed reads the endorser.
TEST_F(ConfigureTest, SourceDataFeederNameAndManualFeedEndorser) {
  info_ = DefaultInfo();
  info_.DataType = QPSCANMODE_DSDATA;
  info_.Flatbed = 0;
  info_.ADF = 2;
  info_.Endorser = 9;
  // Scripted answers for the path described above: feeder enabled, current name "Flatbed Colour",
  // camera on, feeder empty, autofeed off, endorser 7.
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_FEEDERENABLED, TWON_ONEVALUE, Bool(true), 1));
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, 0x8021, TWON_ONEVALUE, Name("Flatbed Colour"), 1));
  source_.control().AddRule(
      ContainerRule(MSG_GET, 0x8021, TWON_ENUMERATION, Names({"Flatbed Colour", "Feeder Colour", "Feeder Grey"}), 1));
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_CAMERAENABLED, TWON_ONEVALUE, Bool(true), 1));
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_FEEDERLOADED, TWON_ONEVALUE, Bool(false), 1));
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_AUTOFEED, TWON_ONEVALUE, Bool(false), 1));
  source_.control().AddRule(ContainerRule(MSG_GETCURRENT, 0x8062, TWON_ONEVALUE, Uint16(7), 1));
  ASSERT_EQ(wrap_.ConfigureFromSourceData(&info_), QPHARDWARE_STATUS_OK);  // manual feed: not empty
  EXPECT_EQ(Part("GETCURRENT CAP_FEEDERENABLED", 9),
            (Trace{"GETCURRENT CAP_FEEDERENABLED", "GETCURRENT 0x8021", "GET 0x8021",
                   "SET 0x8021 ONEVALUE STR255 \"Feeder Colour\"", "GETCURRENT CAP_CAMERAENABLED",
                   "GETCURRENT CAP_FEEDERLOADED", "GETCURRENT CAP_AUTOFEED", "GETCURRENT 0x8062",
                   "GETCURRENT CAP_DUPLEXENABLED"}));
  // The record's endorser 9 is replaced by the 7 read from 0x8062.
  EXPECT_EQ(info_.Endorser, 7);
}

TEST_F(ConfigureTest, FeederSelection) {
  struct Case {
    const char* name;
    std::int32_t flatbed, adf;
    bool sensing, loaded, autofeed;
    std::uint32_t status;
    std::int32_t hardware;
  };
  // With no ADF nothing is done and ScanHardware reports ADF. A flatbed with sensing and an empty
  // feeder falls back to FLATBED, while an empty feeder without a flatbed gives ADF_EMPTY. A
  // loaded feeder reports ADF.
  const Case cases[] = {
      {"no feeder: nothing done", 1, 0, true, false, true, QPHARDWARE_STATUS_OK, QPSCANHRDW_ADF},
      {"flatbed, sensing, empty feeder", 1, 2, true, false, true, QPHARDWARE_STATUS_OK, QPSCANHRDW_FLATBED},
      {"no flatbed, empty feeder", 0, 2, true, false, true, QPHARDWARE_STATUS_ADF_EMPTY, QPSCANHRDW_ADF},
      {"loaded feeder", 1, 2, false, true, true, QPHARDWARE_STATUS_OK, QPSCANHRDW_ADF},
  };
  // The same one-value bool layout as Bool, taken as raw bytes for ContainerRule.
  const auto boolean = [](bool v) { return Bytes().u16(TWTY_BOOL).u16(v ? 1 : 0).u16(0).get(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the scripted source and connects a fresh plain CTWAINwrap, so neither the
    // fixture's wrapper nor earlier rules play a part.
    source_.control().Reset();
    source_.control().UseScriptedBackend({});
    CTWAINwrap wrap;
    _QPSCANINFO info = DefaultInfo();
    ASSERT_EQ(wrap.Connect(&info, SourceLibrary::Path().c_str()), QPHARDWARE_STATUS_OK);
    // Unlike most rules in this file, these carry no count argument.
    source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_AUTOMATICSENSEMEDIUM, TWON_ONEVALUE, boolean(c.sensing)));
    source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_FEEDERLOADED, TWON_ONEVALUE, boolean(c.loaded)));
    source_.control().AddRule(ContainerRule(MSG_GETCURRENT, CAP_AUTOFEED, TWON_ONEVALUE, boolean(c.autofeed)));
    info.Flatbed = c.flatbed;
    info.ADF = c.adf;
    info.DataType = QPSCANMODE_DSDATA;
    EXPECT_EQ(wrap.ConfigureFromSourceData(&info), c.status);
    EXPECT_EQ(info.ScanHardware, c.hardware);
  }
}

}  // namespace
}  // namespace pw::qppw5150
