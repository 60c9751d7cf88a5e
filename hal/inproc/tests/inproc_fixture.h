// The in-process HAL tests' fixture: an object of the in-process HAL, a recording log, and the service handed out in process.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "kel_hal_pw5150_inproc.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "recording_log.h"
#include "scanner_fixture.h"
#include "service_stand_in.h"

namespace pw::hal::testing {

// The HAL_CLSID document naming coclass `index`.
std::u16string OpenDocument(std::size_t index = 0);

class InProcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The object of this test's own module (its log lines reach log_).
  com::ComPtr<CKELHALPW5150InProc> MakeInProc();

  // Control with throw-away buffers; the text output lands in out_.
  HRESULT Control(IKELHAL* hal, std::int32_t code, const std::optional<std::u16string>& text_in = std::nullopt);
  std::size_t LogCount(const std::string& text) const;

  com::Bstr out_;
  std::shared_ptr<support::testing::RecordingLog> log_ = std::make_shared<support::testing::RecordingLog>();
};

}  // namespace pw::hal::testing
