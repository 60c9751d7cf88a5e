// The exports linked into the test with the test device object as the model: open and close helpers, result documents.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lld/control_codes.h"
#include "lld/export_functions.h"
#include "platform/com/bstr_holder.h"
#include "platform/sync/named_event.h"
#include "test_device.h"

namespace pw::lld::testing {

// What one Control call left behind.
struct ControlCall {
  bool ok = false;
  std::u16string result;  // the result document
  bool out_touched = false;
  std::u16string out;     // *pstrOut when touched
};

// "<Result><ErrorCode>N</ErrorCode><Description>T</Description></Result>"
std::u16string ResultDocument(std::uint32_t code, const char* description);

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A device installed and online (or installed only).
  std::u16string OnlineDevice(const std::u16string& serial, bool online = true);
  // Opens through Control; the handle, or null when the open failed.
  void* Open(const std::u16string& path);
  void Close(void* handle);
  // Control with the string arguments; *pstrOut is tracked.
  ControlCall Call(void* handle, std::uint32_t code, const char16_t* strIn = nullptr, bool with_out = true,
                   void* pIn = nullptr, std::size_t stSizeIn = 0, void* pOut = nullptr,
                   std::size_t* pstOutBuffSize = nullptr);

  std::vector<platform::sync::NamedEvent> online_;
  int instances_ = 0;
};

}  // namespace pw::lld::testing
