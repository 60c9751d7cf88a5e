// An open that waits for the scanner while the same client's other object unlocks it, through the running copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/inproc/module_interfaces.h"
#include "hal/kelhal.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "running_service.h"

namespace pw::testing {
namespace {

using NestedOpenTest = RunningServiceTest;

// An in-process HAL object, as the copy's clients make them: each reaches the copy on a connection of its own.
com::ComPtr<hal::IKELHAL> NewObject() {
  com::ComPtr<hal::IKELHAL> object;
  EXPECT_EQ(object.CreateInstance(hal::kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER), com::S_OK);
  return object;
}

// A control code without buffers; code 14 names the copy's coclass, and the
// in-process HAL sends the process id (code 35) itself before it forwards it.
com::HRESULT Send(hal::IKELHAL& object, std::uint32_t code) {
  com::VARIANT in;
  com::VARIANT out;
  com::VariantInit(&in);
  com::VariantInit(&out);
  const com::Bstr service(hal::HalClsidDocument(hal::kScannerCoclasses[0]).c_str());
  com::Bstr text;
  const com::HRESULT hr = object.Control(static_cast<com::LONG>(code),
                                         code == hal::KELHAL_CC_OPEN_SCANNER ? service.Get() : nullptr, text.Put(),
                                         &in, &out);
  com::VariantClear(&out);
  return hr;
}

com::HRESULT Connect(hal::IKELHAL& object) { return Send(object, hal::KELHAL_CC_OPEN_SCANNER); }

com::HRESULT Lock(hal::IKELHAL& object) {
  com::LONG status = -1;
  return object.LockScanner(static_cast<com::LONG>(::getpid()), &status, 1000);
}

com::HRESULT Unlock(hal::IKELHAL& object) {
  com::LONG status = -1;
  return object.UnlockScanner(&status);
}

// The second object's open waits for the device that the first holds, and the
// service thread serves the first's unlock meanwhile: the open takes the device
// as it comes free, and no lock is left behind. Another client then locks.
TEST_F(NestedOpenTest, AnUnlockServedWhileAnOpenWaitsWakesItAndAnotherClientLocksAfterwards) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  const auto first = NewObject();
  const auto second = NewObject();
  const auto other = NewObject();
  ASSERT_TRUE(first && second && other);
  ASSERT_EQ(Connect(*first), com::S_OK);
  ASSERT_EQ(Connect(*other), com::S_OK);
  ASSERT_EQ(Lock(*first), com::S_OK);

  const auto start = std::chrono::steady_clock::now();
  std::future<com::HRESULT> opened = std::async(std::launch::async, [&] { return Connect(*second); });
  // The open is under way before the unlock arrives.
  EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  EXPECT_EQ(Unlock(*first), com::S_OK);
  EXPECT_EQ(opened.get(), com::S_OK);
  // The open's own limit is 10 s: it must have ended on the unlock, not on that.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

  EXPECT_EQ(Lock(*other), com::S_OK);
  EXPECT_EQ(Unlock(*other), com::S_OK);
  for (const auto& object : {first, second, other}) EXPECT_EQ(Send(*object, hal::KELHAL_CC_CLOSE_SCANNER), com::S_OK);
}

}  // namespace
}  // namespace pw::testing
