// A binding over a fake engine variant, with the device installed and online in the test's registry.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fake_script.h"
#include "lld/corvane_oem.h"
#include "platform/sync/named_event.h"

namespace pw::lld::testing {

inline constexpr std::uint32_t kVendorId = 0xF0E5;
inline constexpr std::uint32_t kProductId = 0x5150;

// "\\?\usb#vid_f0e5&pid_5150#<serial>#{6bdd1fc6-...}"
std::u16string UsbPath(std::u16string_view serial);

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::Script::Get().Reset(); }
  // The binding keeps its engine loaded when it goes (as at process exit): a
  // test leaves none loaded, so that the next one in the process loads afresh.
  void TearDown() override;

  // Installs the device (with a registry SerialNumber when not empty) and sets
  // its device-online event.
  void Install(const std::u16string& path, const std::string& registry_serial = {});
  // A binding over <variant>/libPW5150.so.
  CCorVaneOEM& Bind(const std::string& variant = "full");
  bool Load(const std::u16string& path, bool reload = false);

  fake::Script& script() { return fake::Script::Get(); }

  std::unique_ptr<CCorVaneOEM> binding_;
  std::vector<platform::sync::NamedEvent> online_;
  int instances_ = 0;
};

}  // namespace pw::lld::testing
