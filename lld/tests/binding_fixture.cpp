// A binding over a fake engine variant, with the device installed and online in the test's registry.
#include "binding_fixture.h"

#include "lld/xml_text.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/win_error.h"
#include "support/util/c_locale.h"
#include "support/util/device_on.h"

namespace pw::lld::testing {

// Puts the fixture's vendor and product ids in hex into the path, with the serial as the instance
// part.
std::u16string UsbPath(std::u16string_view serial) {
  return u"\\\\?\\usb#vid_f0e5&pid_5150#" + std::u16string(serial) + u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
}

HeldExport::HeldExport(const std::string& name, std::function<bool()> unless)
    : name_(name), unless_(std::move(unless)) {
  // The hook runs on the thread calling the engine. It marks the call inside, wakes WaitInside,
  // then polls until Release or until unless_ holds. unless_ is called with mutex_ held, so it
  // must not lock mutex_ itself.
  fake::Script::Get().SetHook(name_, [this] {
    std::unique_lock lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    while (!released_) {
      if (unless_ && unless_()) {
        let_go_ = true;
        break;
      }
      // wait_for rather than wait, so unless_ is checked every millisecond even when nobody
      // notifies.
      changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
  });
}

HeldExport::~HeldExport() {
  Release();
  // The hook captures this, so it is cleared before the object goes. The Release before it lets a
  // held call finish.
  fake::Script::Get().SetHook(name_, {});
}

void HeldExport::WaitInside() {
  std::unique_lock lock(mutex_);
  // The predicate makes this return at once if a call has already come in, and it covers spurious
  // wakeups.
  changed_.wait(lock, [this] { return inside_; });
}

void HeldExport::Release() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the lock and the notify comes after the lock is dropped. A held call
    // sees the flag within one poll either way.
    released_ = true;
  }
  changed_.notify_all();
}

bool HeldExport::LetGoUnreleased() const {
  std::lock_guard lock(mutex_);
  return let_go_;
}

void BindingTest::Install(const std::u16string& path, const std::string& registry_serial) {
  registry::Key key;
  // Each Install in one test takes the next four-digit instance: 0000, 0001 and so on.
  const std::string instance = support::FormatStringC("%04d", instances_++);
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance)), win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(stillimage::kSymbolicNameValue, path), win::ERROR_SUCCESS);
  // An instance key of an earlier test in this process may still hold one.
  key.DeleteValue("SerialNumber");
  if (!registry_serial.empty()) {
    ASSERT_EQ(key.SetString("SerialNumber", registry_serial), win::ERROR_SUCCESS);
  }
  platform::sync::EventOptions options;
  options.initially_set = true;
  // The event is kept in online_ so it stays alive and set for the rest of the test.
  online_.push_back(platform::sync::NamedEvent::Create(*support::DeviceOnEventName(path), options));
  ASSERT_TRUE(support::IsDeviceOn(path));
}

void BindingTest::TearDown() {
  if (binding_) {
    // Repeats UnloadLLD(true) while IsLoaded holds, at most 8 times, so an unload that never takes
    // cannot hang the teardown.
    for (int i = 0; i < 8 && binding_->IsLoaded(); ++i) binding_->UnloadLLD(true);
  }
  binding_.reset();
}

CCorVaneOEM& BindingTest::Bind(const std::string& variant) {
  // Replaces any earlier binding. The engine directory is the build's fake root joined with the
  // variant name.
  binding_ = std::make_unique<CCorVaneOEM>(std::filesystem::path(PW_LLD_FAKE_ENGINE_ROOT) / variant);
  return *binding_;
}

bool BindingTest::Load(const std::u16string& path, bool reload) {
  // Always the fixture's engine file name and ids. Only the path and reload change between calls.
  return binding_->LoadLLD(path, kEngineFileName, kVendorId, kProductId, true, reload);
}

}  // namespace pw::lld::testing
