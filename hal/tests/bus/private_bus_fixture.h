// Tests over a private dbus-daemon: a registered program copy that the bus activates, and clients of it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hal/kelhal.h"
#include "platform/com/com_ptr.h"
#include "private_bus_copy.h"
#include "testing/child_process.h"
#include "testing/private_dbus_daemon.h"

namespace pw::hal::testing {

class PrivateBusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // How the copy is registered.
  virtual const char* Registration() const { return "-RegServer"; }

  // A new instance of copy 0's coclass, made through COM's local-server activation.
  com::ComPtr<IKELHAL> NewInstance();
  // Code 35 with this process's id, then code 14.
  static HRESULT Connect(IKELHAL& hal);
  static HRESULT Control(IKELHAL& hal, std::int32_t code, com::VARIANT* in = nullptr, com::VARIANT* out = nullptr,
                         const char16_t* text = nullptr, std::u16string* text_out = nullptr);

  std::string root_;
  std::string copy_;
  std::optional<pw::testing::PrivateDbusDaemon> daemon_;
};

}  // namespace pw::hal::testing
