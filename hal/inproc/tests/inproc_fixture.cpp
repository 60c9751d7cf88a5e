// The in-process HAL tests' fixture.
#include "inproc_fixture.h"

#include <algorithm>

#include "hal/coclasses.h"
#include "hal/documents.h"
#include "support/log/log_holder.h"
#include "support/log/log_levels.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {

// at() throws std::out_of_range for an index past the coclass list instead of reading out of
// bounds.
std::u16string OpenDocument(std::size_t index) { return HalClsidDocument(kScannerCoclasses.at(index)); }

// The interface flag enables error, warning and info lines, and the Data flag only info. Pointing
// the module's log holder at log_ is what lets LogCount see the object's lines.
void InProcTest::SetUp() {
  ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
  support::LookupFeatureFlag("CKELHALScannerInProc Interface")->store(support::kLogError | support::kLogWarning | support::kLogInfo);
  support::LookupFeatureFlag("CKELHALScannerInProc Interface.Data")->store(support::kLogInfo);
  support::ModuleLogHolder().Set(log_);
}

// Detaches the log so the holder does not keep this test's recording log after the test ends.
void InProcTest::TearDown() { support::ModuleLogHolder().Set(nullptr); }

com::ComPtr<CKELHALPW5150InProc> InProcTest::MakeInProc() { return com::MakeObject<CKELHALPW5150InProc>(); }

// With no text_in, the default-constructed Bstr is passed as the text. out_ is cleared first so
// out_.View() holds only this call's output.
HRESULT InProcTest::Control(IKELHAL* hal, std::int32_t code, const std::optional<std::u16string>& text_in) {
  com::Bstr text;
  if (text_in) text = com::Bstr(std::u16string_view(*text_in));
  Var in;
  Var out;
  out_.Clear();
  return hal->Control(code, text.Get(), out_.Put(), &in, &out);
}

// Counts lines containing text anywhere, so a prefix matches longer lines, and a line is counted
// once however often the text occurs in it.
std::size_t InProcTest::LogCount(const std::string& text) const {
  const auto texts = log_->Texts();
  return static_cast<std::size_t>(
      std::count_if(texts.begin(), texts.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

}  // namespace pw::hal::testing
