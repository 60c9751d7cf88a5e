// A binding over a fake engine variant, with the device installed and online in the test's registry.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fake_script.h"
#include "lld/corvane_oem.h"
#include "platform/sync/named_event.h"

namespace pw::lld::testing {

inline constexpr std::uint32_t kVendorId = 0xF0E5;
inline constexpr std::uint32_t kProductId = 0x5150;

// "\\?\usb#vid_f0e5&pid_5150#<serial>#{6bdd1fc6-...}"
std::u16string UsbPath(std::u16string_view serial);

// Holds the calls of one fake export inside the engine, as a calibration pass
// or a slow read holds a thread there, until Release or until `unless` holds
// (looked at every millisecond): a test acts meanwhile, and a test whose step
// would wait for the held thread lets it go through `unless` rather than hang.
class HeldExport {
 public:
  HeldExport(const std::string& name, std::function<bool()> unless = {});
  // Releases, and the export answers at once again.
  ~HeldExport();
  HeldExport(const HeldExport&) = delete;
  HeldExport& operator=(const HeldExport&) = delete;

  // Until a call is inside.
  void WaitInside();
  void Release();
  // Whether `unless` let a call go before Release.
  bool LetGoUnreleased() const;

 private:
  const std::string name_;
  std::function<bool()> unless_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool released_ = false;
  bool let_go_ = false;
};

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
