// The clients' side of the copy through the in-process HAL.
#include "hal_objects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/inproc/module_interfaces.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/variant.h"

namespace pw::testing {

// Creation is checked with a non-fatal expectation, so a failed creation still returns, with an
// empty pointer the caller must test.
com::ComPtr<hal::IKELHAL> NewObject() {
  com::ComPtr<hal::IKELHAL> object;
  EXPECT_EQ(object.CreateInstance(hal::kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER), com::S_OK);
  return object;
}

com::HRESULT Send(hal::IKELHAL& object, std::uint32_t code) {
  com::VARIANT in;
  com::VARIANT out;
  com::VariantInit(&in);
  com::VariantInit(&out);
  // The first scanner coclass's document, built on every call but passed only with the open code.
  const com::Bstr service(hal::HalClsidDocument(hal::kScannerCoclasses[0]).c_str());
  com::Bstr text;
  // Every other code passes a null text; the answer text and the out variant are discarded.
  const com::HRESULT hr = object.Control(static_cast<com::LONG>(code),
                                         code == hal::KELHAL_CC_OPEN_SCANNER ? service.Get() : nullptr, text.Put(),
                                         &in, &out);
  // Releases whatever the call put in the out variant.
  com::VariantClear(&out);
  return hr;
}

com::HRESULT Connect(hal::IKELHAL& object) { return Send(object, hal::KELHAL_CC_OPEN_SCANNER); }

com::HRESULT Lock(hal::IKELHAL& object) {
  // The status the call writes back is ignored: callers see only the HRESULT.
  com::LONG status = -1;
  return object.LockScanner(static_cast<com::LONG>(::getpid()), &status, 1000);
}

com::HRESULT Unlock(hal::IKELHAL& object) {
  com::LONG status = -1;
  return object.UnlockScanner(&status);
}

}  // namespace pw::testing
