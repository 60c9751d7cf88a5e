// The scanner object's own log lines: load failure, failed codes, and the orphaned buffers of a released object.
#include <algorithm>

#include "hal/documents.h"
#include "hal/results.h"
#include "lld_interface.h"
#include "recording_log.h"
#include "scanner_fixture.h"
#include "support/log/log_holder.h"

namespace pw::hal::testing {
namespace {

// Fixture that sends the module log into a RecordingLog for each test so that tests can count the
// lines the scanner writes. Only the error and info levels of the "CKELHALScannerBase Interface"
// flag are on, unless a test turns on more.
class ScannerLog : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    support::LookupFeatureFlag("CKELHALScannerBase Interface")->store(support::kLogError | support::kLogInfo);
    support::ModuleLogHolder().Set(log_);
  }
  // The holder is emptied before the base teardown, so it no longer points at this fixture's log_
  // once the test object goes away.
  void TearDown() override {
    support::ModuleLogHolder().Set(nullptr);
    ScannerTest::TearDown();
  }
  // Counts recorded lines that contain the text anywhere, not exact matches. Count("Failed") below
  // counts every line that holds that word, however long the line is.
  std::size_t Count(const std::string& text) const {
    const auto texts = log_->Texts();
    return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    }));
  }
  std::shared_ptr<support::testing::RecordingLog> log_ = std::make_shared<support::testing::RecordingLog>();
};

TEST_F(ScannerLog, ALldThatWillNotLoadIsLoggedOnce) {
  auto scanner = MakeScanner("/nonexistent-folder");
  EXPECT_FALSE(scanner->HasLld());
  EXPECT_EQ(Count("Attempting to load LLD named libPW5150LD.so"), 1u);
  EXPECT_EQ(Count("Failed to Load LLD Name: libPW5150LD.so, GetLastError=0x0000007E"), 1u);
  EXPECT_EQ(Control(*scanner, 4), com::E_FAIL);
  // Only the load failure line contains "Failed", and the find is case-sensitive. So this shows
  // that the E_FAIL control call above writes no such line of its own.
  EXPECT_EQ(Count("Failed"), 1u);
}

TEST_F(ScannerLog, FailedCodesLogTheirNameAndTheResultDocument) {
  auto scanner = MakeScanner();
  Var in;
  Var out(com::VT_I4, 0);
  EXPECT_EQ(Control(*scanner, 3, nullptr, &in, &out), com::E_FAIL);
  EXPECT_EQ(Count("KELHAL_CC_STATUS: Scanner is not opened"), 1u);
  Connect(*scanner);
  // Both LLD calls are scripted to fail with 0x8001, which the logged result document prints in
  // decimal as 32769.
  Lld().answers[LLD_CC_GET_SCANNER_INFO] = {Failing(0x8001)};
  Lld().answers[LLD_CC_EXEC_CONTROL] = {Failing(0x8001)};
  EXPECT_EQ(Control(*scanner, 4), 12);
  EXPECT_EQ(Count("KELHAL_CC_INFO Failed: \"<Result><ErrorCode>32769</ErrorCode>"), 1u);
  Var value(com::VT_UI4, 1);
  EXPECT_EQ(Control(*scanner, 18, u"//Lamp", &value, &in), 12);
  // The //Lamp control also answers 12, but it writes no KELHAL_CC_CONTROL line at the levels this
  // fixture enables.
  EXPECT_EQ(Count("KELHAL_CC_CONTROL"), 0u);
  EXPECT_EQ(Count("Attempting to connect to scanner: \\\\?\\usb#vid_1234"), 1u);
}

TEST_F(ScannerLog, TracedCallsWriteTheirParametersAndWhatTheyAnswer) {
  // Turning on the .Data flag as well makes traced calls log their parameters and results, which
  // are the lines checked below.
  support::LookupFeatureFlag("CKELHALScannerBase Interface.Data")->store(support::kLogInfo);
  auto scanner = MakeScanner();
  Connect(*scanner);
  com::LONG status = -1;
  ASSERT_EQ(scanner->raw_LockScanner(static_cast<com::LONG>(kClientPid), &status, 1000), com::S_OK);
  EXPECT_EQ(scanner->raw_UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(scanner->raw_Read(nullptr, nullptr, 3), KELHAL_E_NOT_LOCKED);
  EXPECT_EQ(Control(*scanner, 1), com::S_OK);
  // Each fragment must appear at least once, not exactly once, since a traced line may be written
  // on more than one call. Streaming the fragment names the one that is missing.
  for (const char* line : {
           "CKELHALScannerBase::raw_LockScanner: *lpStatus = 0x00000000",
           "CKELHALScannerBase::raw_LockScanner Exited.",
           "CKELHALScannerBase::raw_UnlockScanner: LONG* lpStatus = 0x",
           "CKELHALScannerBase::raw_UnlockScanner: hr = 0x00000000",
           "raw_Read: hr = 0xE0010001",
           "CKELHALScannerBase::raw_Control: hr = 0x00000000",
       }) {
    EXPECT_GE(Count(line), 1u) << line;
  }
}

TEST_F(ScannerLog, CloseAnswersForItsCloseAloneAndClearsBothFlagsWhateverTheLldSays) {
  struct Case {
    bool unlock_fails;
    bool close_fails;
    HRESULT answer;
  };
  // The answer follows the close alone. A failing unlock with a working close still gives S_OK,
  // and either row with a failing close gives E_FAIL.
  for (const Case c : {Case{true, false, com::S_OK}, Case{false, true, com::E_FAIL}, Case{true, true, com::E_FAIL}}) {
    auto scanner = MakeScanner();
    ConnectAndLock(*scanner);
    if (c.unlock_fails) Lld().answers[LLD_CC_UNLOCK_SCANNER] = {Failing(0x8002)};
    if (c.close_fails) Lld().answers[LLD_CC_CLOSE_DEVICE] = {Failing(0x8003)};
    // log_ keeps its lines across loop passes, so counts taken before the call make the
    // differences below cover this pass only.
    const std::size_t unlock_lines = Count("Failed to unlock scanner");
    const std::size_t close_lines = Count("Failed to disconnect scanner");
    EXPECT_EQ(Control(*scanner, 15), c.answer);
    EXPECT_FALSE(scanner->IsLocked());
    EXPECT_FALSE(scanner->IsConnected());
    EXPECT_EQ(Count("Failed to unlock scanner") - unlock_lines, c.unlock_fails ? 1u : 0u);
    EXPECT_EQ(Count("Failed to disconnect scanner") - close_lines, c.close_fails ? 1u : 0u);
    // Nothing is left to undo: a second close asks the LLD nothing.
    Lld().calls.clear();
    EXPECT_EQ(Control(*scanner, 15), com::S_OK);
    // Only calls made by the second close can be here, since the list was cleared just before it.
    EXPECT_TRUE(Lld().calls.empty());
    // Scripted failures are dropped so the next pass starts with an LLD that answers normally.
    Lld().answers.clear();
    // The fake still holds the lock whose release it was told to refuse.
    Lld().lock_holder = nullptr;
  }
}

// Two buffers are handed to the scanner through control code 20 and never freed by the test.
// Destroying the scanner logs one closing line for each of them.
TEST_F(ScannerLog, ReleasingAnObjectClosesEachOrphanedBuffer) {
  auto scanner = MakeScanner();
  std::vector<com::ComPtr<vbuffer::IVBuffer>> buffers(2);
  for (auto& buffer : buffers) {
    ASSERT_EQ(buffer.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
    ASSERT_EQ(buffer->CreateSizedBuffer(com::Bstr(u"Orphan").Get(), 4096), com::S_OK);
    com::Bstr name;
    // GetName returns the name the buffer actually got, and that name, not "Orphan", is what the
    // scanner is given. The log shows it starting with Orphan-.
    ASSERT_EQ(buffer->GetName(name.Put()), com::S_OK);
    ASSERT_EQ(Control(*scanner, 20, AllocateVBufferParameters(name.View(), 4096).c_str()), com::S_OK);
  }
  scanner.reset();
  EXPECT_EQ(Count("Closing orphaned MMFile: Orphan-"), 2u);
}

}  // namespace
}  // namespace pw::hal::testing
