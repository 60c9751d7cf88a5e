// A HAL service busy with other clients' calls answers RPC_E_SERVERCALL_RETRYLATER: the scan client sends the call again within its limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "hal/control_codes.h"
#include "hal/kelhal.h"
#include "hal_busy_retry.h"
#include "hal_session.h"
#include "platform/com/object.h"

namespace pw::scan {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(HalBusyRetry, ABusyAnswerIsSentAgainUntilTheLimit) {
  struct Case {
    const char* what;
    int busy_answers;                   // RETRYLATER answers before the call's own
    com::HRESULT own;                   // the answer after them
    std::chrono::milliseconds limit;
    com::HRESULT expected;
    int calls;                          // 0: more than one, as many as the limit allows
  };
  const Case cases[] = {
      {"busy three times, then through", 3, com::S_OK, 5000ms, com::S_OK, 4},
      {"another failure is not retried", 0, com::E_FAIL, 5000ms, com::E_FAIL, 1},
      {"busy past the limit", 1'000'000, com::S_OK, 150ms, kServerCallRetryLater, 0},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    const com::HRESULT hr = RetryWhileBusy(
        [&] { return ++calls <= c.busy_answers ? kServerCallRetryLater : c.own; }, c.limit);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(hr, c.expected) << c.what;
    if (c.calls != 0) {
      EXPECT_EQ(calls, c.calls) << c.what;
    } else {
      EXPECT_GT(calls, 1) << c.what;
      EXPECT_GE(took, c.limit) << c.what;
      EXPECT_LT(took, c.limit + 1s) << c.what;
    }
  }
}

// A service whose call places are taken for its first answers to every call:
// then it connects and locks, and has no settings to offer.
class BusyHal final : public com::ComObject<hal::IKELHAL> {
 public:
  std::map<std::string, int> calls;

  com::HRESULT GetTypeInfoCount(com::UINT*) override { return com::E_NOTIMPL; }
  com::HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(com::REFIID, com::OLECHAR**, com::UINT, com::LCID, com::DISPID*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT Invoke(com::DISPID, com::REFIID, com::LCID, com::USHORT, com::DISPPARAMS*, com::VARIANT*,
                      com::EXCEPINFO*, com::UINT*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT LockScanner(com::LONG, com::LONG* status, com::DWORD) override {
    *status = 0;
    return Answer("lock", com::S_OK);
  }
  com::HRESULT UnlockScanner(com::LONG* status) override {
    *status = 0;
    return Answer("unlock", com::S_OK);
  }
  com::HRESULT Control(com::LONG code, com::BSTR, com::BSTR*, com::VARIANT*, com::VARIANT*) override {
    return Answer("control " + std::to_string(code), code == hal::KELHAL_CC_GET_SUPPORTED ? com::E_FAIL : com::S_OK);
  }
  com::HRESULT Read(com::BSTR, com::BSTR, com::LONG) override { return Answer("read", com::E_FAIL); }

 private:
  com::HRESULT Answer(const std::string& call, com::HRESULT own) {
    return ++calls[call] <= 2 ? kServerCallRetryLater : own;
  }
};

TEST(HalBusyRetry, TheBatchWaitsOutABusyServiceAtEveryStep) {
  com::ComPtr<BusyHal> hal = com::MakeObject<BusyHal>();
  const BatchResult result = ScanBatchThroughHal(*hal, com::CLSID{}, ScanSettings{}, [](ScannedPage&&) {
    return std::string();
  });
  // The batch got as far as the service let it, and names that step, not the busy answers.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, "reading the supported settings failed");
  for (const std::string& call :
       {"control " + std::to_string(hal::KELHAL_CC_OPEN_SCANNER), std::string("lock"),
        "control " + std::to_string(hal::KELHAL_CC_GET_SUPPORTED), std::string("unlock"),
        "control " + std::to_string(hal::KELHAL_CC_CLOSE_SCANNER)}) {
    EXPECT_EQ(hal->calls[call], 3) << call;
  }
}

}  // namespace
}  // namespace pw::scan
