// The in-process object's control codes, lock flag and read checks as tables, against a scripted service.
#include <unistd.h>

#include "hal/coclasses.h"
#include "hal/documents.h"
#include "hal/results.h"
#include "inproc_fixture.h"

namespace pw::hal::testing {
namespace {

// Because this status differs from S_OK, a row that expects it proves the call went to the service
// and was not answered by the object itself.
constexpr HRESULT kServiceAnswer = 0x2A;  // a positive status passes through unchanged

class Forwarding : public InProcTest {
 protected:
  // The service exists and its answer is set before the object is made. The scope's factory
  // returns service_ when it is activated, which happens only after this point.
  void SetUp() override {
    InProcTest::SetUp();
    service_ = com::MakeObject<ScriptedService>();
    service_->answer = kServiceAnswer;
    hal_ = MakeInProc();
  }
  // Opens with the document for coclass 3. The calls list is then cleared so the calls made by the
  // open itself (code 35 and then code 14, as the test below shows) do not count in later
  // comparisons.
  void Open() {
    ASSERT_EQ(Control(hal_.Get(), 14, OpenDocument(3)), kServiceAnswer);
    service_->calls.clear();
  }
  std::size_t Calls() const { return service_->calls.size(); }

  com::ComPtr<ScriptedService> service_;
  // The lambda reads service_ at activation time, not at construction. Each activation therefore
  // hands out the one scripted service that SetUp made.
  LocalServerScope scope_{[this] { return com::ComPtr<IKELHAL>(service_.Get()); }};
  com::ComPtr<CKELHALPW5150InProc> hal_;
};

// Codes whose low byte is zero and whose top bit is clear are answered locally. The 0x80000000
// family fails alone and is forwarded once a service is open. The 0xC0000000 family, and codes 35,
// 37, 0x7F and 0xFF, are never forwarded.
TEST_F(Forwarding, EachCodeBeforeAndAfterTheServiceOpens) {
  const HRESULT kLocal = com::S_OK;
  const HRESULT kForward = kServiceAnswer;
  const struct {
    std::uint32_t code;
    HRESULT before;  // without a service
    HRESULT after;   // with one
  } cases[] = {
      {0, kLocal, kLocal},
      {0x01000000, kLocal, kLocal},
      {1, com::E_NOTIMPL, kForward},
      {3, com::E_NOTIMPL, kForward},
      {13, com::E_NOTIMPL, kForward},
      {15, com::E_NOTIMPL, kForward},
      {0x00FF0215, com::E_NOTIMPL, kForward},  // code 21 with value and flags
      {34, com::E_NOTIMPL, kForward},
      {35, com::E_NOTIMPL, com::E_NOTIMPL},
      {36, com::E_NOTIMPL, kForward},
      {37, com::E_NOTIMPL, com::E_NOTIMPL},
      {0x7F, com::E_NOTIMPL, com::E_NOTIMPL},
      {0xFF, com::E_NOTIMPL, com::E_NOTIMPL},
      {0x80000000, com::E_FAIL, kForward},
      {0x80000003, com::E_FAIL, kForward},
      {0xC0000000, com::E_NOTIMPL, com::E_NOTIMPL},
      {0xC0000003, com::E_NOTIMPL, com::E_NOTIMPL},
  };
  // The closed pass must run first, because an open cannot be undone within the test.
  for (const bool open : {false, true}) {
    if (open) Open();
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << "code 0x" << c.code << (open ? " open" : " closed"));
      // The count is taken before each call, so a forwarded row must add exactly one call and any
      // other row must add none.
      const std::size_t calls = Calls();
      const HRESULT expected = open ? c.after : c.before;
      EXPECT_EQ(Control(hal_.Get(), static_cast<std::int32_t>(c.code), u"<x/>"), expected);
      // A row counts as forwarded only when it expects the service's own answer with a service
      // open. An E_NOTIMPL or E_FAIL row must therefore not touch the service.
      const bool forwarded = open && expected == kForward;
      ASSERT_EQ(Calls(), calls + (forwarded ? 1 : 0));
      if (forwarded) {
        EXPECT_EQ(static_cast<std::uint32_t>(service_->calls.back().code), c.code);
        EXPECT_EQ(service_->calls.back().text_in, u"<x/>");
      }
      // This applies only to locally answered codes. For example, 0x01000000 has low byte 0 and is
      // below 0x80000000, so its output must be the HAL id list. 0xC0000000 also has low byte 0
      // but fails the second test.
      if ((c.code & 0xFF) == 0 && c.code < 0x80000000u) {
        EXPECT_EQ(out_.View(), HalIdListDocument());
      }
    }
  }
  EXPECT_EQ(LogCount("No HAL Service opened"), 2u);
  // 0x00FF0215 is split with the low byte 0x15 as the code, the next two bytes 0xFF02 as the value
  // and the top byte 0x00 as flags. That row appears once in the table and the loop runs twice,
  // hence two lines.
  EXPECT_EQ(LogCount("STANDARD CONTROL CODE: CC = 0x15, Flags = 0x00, Value = 0xFF02"), 2u);
}

// Each call leaves out one of the text output, the input variant or the output variant. Code 0
// would otherwise succeed locally, so E_FAIL shows the null check runs first.
TEST_F(Forwarding, NullArgumentsFailBeforeTheCodeIsLookedAt) {
  Var in;
  com::Bstr out;
  EXPECT_EQ(hal_->Control(0, nullptr, nullptr, &in, &in), com::E_FAIL);
  EXPECT_EQ(hal_->Control(0, nullptr, out.Put(), nullptr, &in), com::E_FAIL);
  EXPECT_EQ(hal_->Control(0, nullptr, out.Put(), &in, nullptr), com::E_FAIL);
  EXPECT_EQ(LogCount("NULL argument error"), 3u);
}

// The low byte 0x0E of 0x0501000E is 14, so the full code opens. Code 35 with this process's id
// goes to the service first, then the original code and text follow unchanged.
TEST_F(Forwarding, CodeFourteenOpensOnceSendsThirtyFiveOnceAndForwardsEachTime) {
  ASSERT_EQ(Control(hal_.Get(), 0x0501000E, OpenDocument(3)), kServiceAnswer);
  ASSERT_EQ(Calls(), 2u);
  EXPECT_EQ(service_->calls[0].code, 35);
  EXPECT_EQ(service_->calls[0].buffer_in, static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(service_->calls[1].code, 0x0501000E);
  EXPECT_EQ(service_->calls[1].text_in, OpenDocument(3));
  // Another CLSID: the open service stays and only code 14 goes to it.
  EXPECT_EQ(Control(hal_.Get(), 14, u"<HAL_CLSID>" + ClsidText(kScannerCoclasses[5]) + u"</HAL_CLSID>"), kServiceAnswer);
  ASSERT_EQ(Calls(), 3u);
  EXPECT_EQ(service_->calls[2].code, 14);
  EXPECT_EQ(scope_.activations(), 1);
  EXPECT_EQ(LogCount("HAL Service Opened - \"{D4CB0009-B6E6-46A8-8E8D-A3CB83A4F83A}\""), 1u);
}

// The cases are an empty text, a CLSID without braces, and a well-formed CLSID that is not
// registered. Each fails with its own logged line, and none leaves a service behind.
TEST_F(Forwarding, UnusableOpenDocumentsFailWithoutAService) {
  const struct {
    std::u16string document;
    HRESULT result;
    const char* line;
  } cases[] = {
      {u"", com::E_FAIL, "Couldn't seek to XML root"},
      {u"<HAL_CLSID>66AF9EA9-2B39-4E42-BC90-D414C75F743C</HAL_CLSID>", com::E_FAIL, "Couldn't parse a CLSID from XML"},
      {u"<HAL_CLSID>{0EAC82D6-929F-44A7-9605-ACF422102D9C}</HAL_CLSID>", com::REGDB_E_CLASSNOTREG,
       "Couldn't CoCreate a \"{0EAC82D6-929F-44A7-9605-ACF422102D9C}\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Control(hal_.Get(), 14, c.document), c.result);
    EXPECT_EQ(LogCount(c.line), 1u);
  }
  EXPECT_EQ(Calls(), 0u);
  // Still E_NOTIMPL after the three attempts, so no failed open kept a service.
  EXPECT_EQ(Control(hal_.Get(), 4), com::E_NOTIMPL);
}

// A refused code 35 makes the open return the failure and log the creation line. The service is
// still kept, so the second open sends code 14 alone and no new code 35.
TEST_F(Forwarding, AFailedThirtyFiveKeepsTheServiceAndIsNotSentAgain) {
  service_->set_pid_answer = com::E_FAIL;
  EXPECT_EQ(Control(hal_.Get(), 14, OpenDocument()), com::E_FAIL);
  ASSERT_EQ(Calls(), 1u);
  EXPECT_EQ(LogCount("Couldn't CoCreate a \"{66AF9EA9-2B39-4E42-BC90-D414C75F743C}\""), 1u);
  EXPECT_EQ(Control(hal_.Get(), 14, OpenDocument()), kServiceAnswer);
  ASSERT_EQ(Calls(), 2u);
  EXPECT_EQ(service_->calls[1].code, 14);
}

TEST_F(Forwarding, ServiceFailuresAreLoggedAndReturned) {
  Open();
  service_->answer = com::E_FAIL;
  EXPECT_EQ(Control(hal_.Get(), 4), com::E_FAIL);
  // 0x80004005 is the E_FAIL value set on the service, so the log shows the service's answer
  // unchanged.
  EXPECT_EQ(LogCount("CKELHALScannerInProc::raw_Control HAL Service threw exception 0x80004005 on Control"), 1u);
  com::LONG status = -1;
  EXPECT_EQ(hal_->LockScanner(7, &status, 100), com::E_FAIL);
  EXPECT_EQ(LogCount("CKELHALScannerInProc::raw_LockScanner HAL Service threw exception 0x80004005 on LockScanner"), 1u);
  EXPECT_EQ(hal_->UnlockScanner(&status), com::E_FAIL);
  EXPECT_EQ(LogCount("CKELHALScannerInProc::raw_UnlockScanner HAL Service threw exception 0x80004005 on UnlockScanner"),
            1u);
  EXPECT_EQ(hal_->Read(nullptr, nullptr, 3), com::E_FAIL);
  EXPECT_EQ(LogCount("CKELHALScannerInProc::raw_Read HAL Service threw exception 0x80004005 on Read"), 1u);
}

// Each row: one call on the object in the state the rows before left it.
TEST_F(Forwarding, LockFlagAndReadChecks) {
  // status and the object's lock flag carry over from row to row, so reordering rows changes what
  // each one expects.
  com::LONG status = -1;
  enum Call { kLock, kLockNoStatus, kLockPidZero, kUnlock, kUnlockNoStatus, kRead3, kRead0, kRead7, kOpen };
  const struct {
    Call call;
    HRESULT service;   // what the service answers from this row on
    HRESULT expected;
    bool reaches_service;
  } rows[] = {
      {kLock, kServiceAnswer, com::E_NOTIMPL, false},
      {kUnlock, kServiceAnswer, com::E_FAIL, false},
      {kRead3, kServiceAnswer, KELHAL_E_NOT_LOCKED, false},
      {kOpen, kServiceAnswer, kServiceAnswer, true},
      {kRead3, kServiceAnswer, KELHAL_E_NOT_LOCKED, false},
      {kLockNoStatus, kServiceAnswer, com::E_INVALIDARG, false},
      {kLockPidZero, kServiceAnswer, com::E_INVALIDARG, false},
      {kUnlock, kServiceAnswer, com::E_FAIL, false},
      // Busy: the flag is set all the same, so unlock and read reach the service.
      {kLock, KELHAL_ERROR_BUSY, KELHAL_ERROR_BUSY, true},
      {kRead0, KELHAL_ERROR_BUSY, KELHAL_E_BAD_SESSION_LEVEL, false},
      {kRead7, KELHAL_ERROR_BUSY, KELHAL_E_BAD_SESSION_LEVEL, false},
      {kRead3, KELHAL_ERROR_BUSY, KELHAL_ERROR_BUSY, true},
      {kUnlockNoStatus, com::S_OK, com::E_INVALIDARG, false},
      // A failed unlock keeps the flag; a good one clears it.
      {kUnlock, com::E_FAIL, com::E_FAIL, true},
      {kUnlock, com::S_OK, com::S_OK, true},
      {kUnlock, com::S_OK, com::E_FAIL, false},
      {kRead3, com::S_OK, KELHAL_E_NOT_LOCKED, false},
  };
  // Inputs checked locally are a null status, pid 0, and session levels 0 and 7. Those rows are
  // refused without a call, while only level 3 passes to the service.
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(row++);
    service_->answer = r.service;
    const std::size_t calls = Calls();
    HRESULT hr = 0;
    switch (r.call) {
      case kLock: hr = hal_->LockScanner(77, &status, 500); break;
      case kLockNoStatus: hr = hal_->LockScanner(77, nullptr, 500); break;
      case kLockPidZero: hr = hal_->LockScanner(0, &status, 500); break;
      case kUnlock: hr = hal_->UnlockScanner(&status); break;
      case kUnlockNoStatus: hr = hal_->UnlockScanner(nullptr); break;
      case kRead3: hr = hal_->Read(nullptr, nullptr, 3); break;
      case kRead0: hr = hal_->Read(nullptr, nullptr, 0); break;
      case kRead7: hr = hal_->Read(nullptr, nullptr, 7); break;
      case kOpen: hr = Control(hal_.Get(), 14, OpenDocument()); break;
    }
    EXPECT_EQ(hr, r.expected);
    EXPECT_EQ(Calls() > calls, r.reaches_service);
  }
  // 0x4D is 77. The three rows that pass pid 77 to LockScanner each log this line, even the row
  // before any service is open and the row with a null status. So the parameters are logged before
  // either check.
  EXPECT_EQ(LogCount("LockScanner Params: PID = 0x0000004D, DWORD dwTimeout = 500"), 3u);
  EXPECT_EQ(LogCount("LockScanner Exit. [0x00000000]"), 1u);
}

// Each interface must answer S_OK from the same object, including the module interface used by the
// module host.
TEST_F(Forwarding, TheObjectAnswersItsInterfaces) {
  for (const com::IID& iid : {IKELHAL::kIid, IKELMemMgr::kIid, IKELModule::kIid, IKELUIModule::kIid,
                              com::IDispatch::kIid, com::IUnknown::kIid}) {
    com::ComPtr<com::IUnknown> answered;
    EXPECT_EQ(hal_->QueryInterface(iid, answered.PutVoid()), com::S_OK);
  }
  com::ComPtr<IKELModule> module;
  ASSERT_EQ(module.QueryFrom(static_cast<IKELHAL*>(hal_.Get())), com::S_OK);
  // The module's Control is the HAL's.
  com::Bstr out;
  Var in;
  EXPECT_EQ(module->Control(0, nullptr, out.Put(), &in, &in), com::S_OK);
  EXPECT_EQ(out.View(), HalIdListDocument());
  // The module's Control fails this 0x80000000-family code with E_FAIL, as the HAL does without a
  // service.
  EXPECT_EQ(module->Control(0x8000000F, nullptr, out.Put(), &in, &in), com::E_FAIL);
}

}  // namespace
}  // namespace pw::hal::testing
