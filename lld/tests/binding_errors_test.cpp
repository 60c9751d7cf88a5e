// The binding's failure chain end to end where it does something special: status bytes 254 and 253, numbers below 2000, a status that maps to success.
#include <gtest/gtest.h>

#include "binding_fixture.h"
#include "lld/engine_error_map.h"
#include "lld/lld_errors.h"

namespace pw::lld::testing {
namespace {

// variant picks the fake engine build. With "no_status_ex" the test scripts GetScannerStatus
// rather than GetScannerStatusEx. When status_results is empty, no status answers are queued.
// engine_error, code and text are what LastEngineError, LastError and GetErrorText must give after
// the failure.
struct ChainCase {
  const char* what;
  const char* variant;
  fake::Step failure;           // LampOn's answer
  std::vector<int> status_results;  // the status export's own answers
  std::int32_t engine_error;
  std::uint32_t code;
  const char* text;
};

class FailureChainTest : public BindingTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(FailureChainTest, LampFailureMapsToCodeAndText) {
  const ChainCase& c = GetParam();
  const std::u16string path = UsbPath(u"ERR0001");
  Install(path);
  Bind(c.variant);
  ASSERT_TRUE(Load(path));
  // Seeds an earlier engine number, so the case whose status read answers 0 can show the binding
  // keeps 1234 rather than replacing it.
  binding_->SetLastEngineError(1234);
  script().Push("LampOn", c.failure);
  const std::string status_export = std::string(c.variant) == "no_status_ex" ? "GetScannerStatus" : "GetScannerStatusEx";
  // One push for each status answer the case gives, on the status export the variant provides.
  for (const int r : c.status_results) script().PushResults(status_export, {r});

  EXPECT_FALSE(binding_->LampControl(true)) << c.what;
  EXPECT_EQ(binding_->LastEngineError(), c.engine_error) << c.what;
  EXPECT_EQ(binding_->LastError(), c.code) << c.what;
  EXPECT_STREQ(GetErrorText(binding_->LastError()), c.text) << c.what;
}

// The Step's first member is left 0 and its payload empty, as in the other failing steps here.
// Each case gives only one of status and error.
fake::Step FailWith(std::optional<std::uint8_t> status, std::optional<std::int32_t> error) {
  return fake::Step{0, status, error, {}};
}

// Status bytes 254 and 253 become engine numbers -2002 and 2033, and the unmapped byte 99 becomes
// 2999 with code 1. An error below 2000, such as 178, goes through the status-byte map to 2007,
// while 2015 and -2002 pass unchanged. The last case expects engine number 0 with
// LLD_E_UNEXPECTED.
INSTANTIATE_TEST_SUITE_P(
    Binding, FailureChainTest,
    ::testing::Values(
        ChainCase{"status byte 254", "no_status_ex", FailWith(254, std::nullopt), {}, -2002, 76, "Calibration error."},
        ChainCase{"status byte 253", "no_status_ex", FailWith(253, std::nullopt), {}, 2033, 67,
                  "The item has been fed through at too great of an angle."},
        ChainCase{"unknown status byte", "no_status_ex", FailWith(99, std::nullopt), {}, 2999, 1, "Unknown Error"},
        ChainCase{"number below 2000 is a status byte", "full", FailWith(std::nullopt, 178), {}, 2007, 40,
                  "The scanner lamp cannot be turned on."},
        ChainCase{"engine number as it is", "full", FailWith(std::nullopt, 2015), {}, 2015,
                  7, "No documents are loaded in the scanner. Place a document in the scanner. Click on Retry to "
                     "continue scanning."},
        ChainCase{"engine -2002", "full", FailWith(std::nullopt, -2002), {}, -2002, 76, "Calibration error."},
        ChainCase{"a failed status read keeps the last number", "full", FailWith(std::nullopt, 2015), {0}, 1234, 1,
                  "Unknown Error"},
        // The call failed: a status that maps to success must not make it one.
        ChainCase{"status 0 still fails the call", "full", FailWith(std::nullopt, 0), {}, 0, LLD_E_UNEXPECTED,
                  "Unknown Error"}));

// Unlike LampControl, a calibration step whose engine error maps to success, 0 here, reports
// success. 3011 fails the step with code 1.
TEST_F(BindingTest, CalibrationStepReadsMappedSuccessAsDone) {
  const std::u16string path = UsbPath(u"CAL0001");
  Install(path);
  Bind();
  ASSERT_TRUE(Load(path));
  script().Push("DoCalibrationData", fake::Step{0, std::nullopt, 0, {}});
  EXPECT_TRUE(binding_->DoCalibrationStep());
  script().Push("DoCalibrationData", fake::Step{0, std::nullopt, 3011, {}});
  EXPECT_FALSE(binding_->DoCalibrationStep());
  EXPECT_EQ(binding_->LastError(), 1u);
}

TEST_F(BindingTest, ProfileListRoundTrip) {
  const std::u16string path = UsbPath(u"PRO0001");
  Install(path);
  Bind();
  ASSERT_TRUE(Load(path));
  // Header 4 bytes, items 6 bytes, two items.
  const std::vector<std::uint8_t> info = {4, 0, 0, 0, 6, 0, 0, 0, 2, 0, 0, 0};
  // The info record is read before both the read and the write, so it is pushed again before
  // WriteProfileList.
  script().Push("ReadScanProfileListInfo", fake::Step{1, std::nullopt, std::nullopt, info});
  // 16 bytes: a 4-byte header slot "Hd" with two NULs, a 6-byte slot "abc" with three NULs, then a
  // 6-byte slot filled by "xyzwvu".
  script().Push("ReadScanProfileList",
                fake::Step{1, std::nullopt, std::nullopt, {'H', 'd', 0, 0, 'a', 'b', 'c', 0, 0, 0, 'x', 'y', 'z', 'w', 'v', 'u'}});
  std::u16string text;
  EXPECT_EQ(binding_->ReadProfileList(&text), LLD_OK);
  // A part that fills its slot ends there.
  EXPECT_EQ(text, u"Hd::abc::xyzwvu");

  script().Push("ReadScanProfileListInfo", fake::Step{1, std::nullopt, std::nullopt, info});
  // The fake records the call as its length, a slash and the bytes. "Head" becomes "Hea" plus a
  // NUL in 4 bytes, "abcdefgh" becomes "abcde" plus a NUL in 6, and "x" is padded with NULs.
  EXPECT_EQ(binding_->WriteProfileList(u"Head::abcdefgh::x"), LLD_OK);
  // Each part is cut to its slot with the slot's last byte NUL.
  EXPECT_EQ(script().CallsOf("WriteScanProfileList").back(),
            std::string("16/") + std::string("Hea\0abcde\0x\0\0\0\0\0", 16));
}

}  // namespace
}  // namespace pw::lld::testing
