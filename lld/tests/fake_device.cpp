// The PW5150 device object over the fake engine: installed, online, opened and locked in this process.
#include "fake_device.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/device_on.h"
#include "test_records.h"

namespace pw::lld::testing {
namespace {

template <typename Record>
std::vector<std::uint8_t> Bytes(const Record& record) {
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// The model with a minute's thread wait: its calibration start answers 0x8009
// when the worker has not run within the wait, and these tests ask what the
// worker does, not how soon a busy machine runs a new thread.
class PatientScannerLLD final : public CScannerLLD {
 public:
  explicit PatientScannerLLD(std::u16string_view device_path) : CScannerLLD(device_path) {
    m_ulThreadWait = 60000;
  }
};

}  // namespace

FakeDevice::FakeDevice(const std::string& serial) {
  fake::Script::Get().Reset();
  const std::string path = "\\\\?\\usb#vid_f0e5&pid_5150#" + serial + "#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
  path_ = *platform::Utf8ToUtf16(path);
  registry::Key key;
  if (key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000")) != win::ERROR_SUCCESS ||
      key.SetString(stillimage::kSymbolicNameValue, path) != win::ERROR_SUCCESS ||
      key.SetString("HAL_MODEL", "PW5150") != win::ERROR_SUCCESS) {
    throw std::runtime_error("cannot install the fake device");
  }
  platform::sync::EventOptions options;
  options.initially_set = true;
  online_ = platform::sync::NamedEvent::Create(*support::DeviceOnEventName(path_), options);
  fake::Script::Get().Push("GetScannerAbilityEx", fake::Step{1, std::nullopt, std::nullopt, Bytes(TestAbility())});
  fake::Script::Get().Push("ReadNVMData", fake::Step{1, std::nullopt, std::nullopt, Bytes(TestNvm())});
  device_ = std::make_unique<PatientScannerLLD>(path_);
}

FakeDevice::~FakeDevice() {
  device_->CloseScanner();
  device_.reset();
}

std::uint32_t FakeDevice::OpenAndLock() {
  const std::uint32_t opened = device_->OpenScanner();
  if (opened != 0) return opened;
  const std::uint32_t timeout = 100;
  const std::uint32_t locked = device_->LockScanner(&timeout, sizeof timeout);
  if (locked != 0) return locked;
  // The current settings as a client sends them back unchanged.
  const com::Bstr current = device_->Settings().GetCurrent();
  return device_->SetScannerCurrentString(current.Get(), nullptr);
}

void FakeDevice::AddImage(std::uint32_t lines) {
  const std::uint32_t bytes_per_line = device_->Settings().GetWindowDescription()->BytesPerLine;
  fake::Page page;
  page.bytes_per_line = bytes_per_line;
  page.bytes.resize(static_cast<std::size_t>(lines) * bytes_per_line);
  for (std::uint32_t line = 0; line < lines; ++line) {
    std::fill_n(page.bytes.begin() + static_cast<std::ptrdiff_t>(line) * bytes_per_line, bytes_per_line,
                static_cast<std::uint8_t>(line));
  }
  fake::Script::Get().AddPage(std::move(page));
}

void FakeDevice::FeederChecks(int checks) {
  auto left = std::make_shared<int>(checks);
  fake::Script::Get().SetHook("GetADFStatus", [left] {
    // Paper present (bit 0) in the feeder (0x20), or an empty feeder.
    const std::uint8_t status = (*left)-- > 0 ? 0x21 : 0x00;
    fake::Script::Get().Push("GetADFStatus", fake::Step{1, std::nullopt, std::nullopt, {status}});
  });
}

}  // namespace pw::lld::testing
