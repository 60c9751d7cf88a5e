// The fixture that drives libPW5150LD.so against the simulated scanner through Control and Read alone.
#include "scanner_fixture.h"

#include <cstring>

#include "lld/control_codes.h"
#include "platform/com/bstr_holder.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/device_on.h"
#include "testing/simulated_device.h"
#include "lld_feeder_settings.h"

namespace pw::lld::testing {

std::string ElementText(std::u16string_view document, std::string_view element) {
  const std::string text = platform::Utf16ToUtf8(document).value_or("");
  const std::string open = "<" + std::string(element) + ">";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + open.size();
  const std::size_t end = text.find("</" + std::string(element) + ">", start);
  return end == std::string::npos ? "<none>" : text.substr(start, end - start);
}

std::uint32_t ResultCode(std::u16string_view document) {
  return static_cast<std::uint32_t>(std::stoul(ElementText(document, "ErrorCode")));
}

// A failed ASSERT returns from SetUp, so the test body never runs with a missing library or a
// missing export.
void ScannerFixture::SetUp() {
  library_ = dylib::Library::Open(PW_LLD_LIBRARY);
  ASSERT_TRUE(library_) << library_.Error();
  control_ = library_.Function<ControlFn>(kControlExport);
  read_ = library_.Function<ReadFn>(kReadExport);
  ASSERT_NE(control_, nullptr);
  ASSERT_NE(read_, nullptr);
}

// Close erases the handle from open_handles_, so this loop drains the list from its back and ends.
void ScannerFixture::TearDown() {
  // A test that failed midway returned before its own Close. The close waits
  // for a calibration worker still at work, so it comes before the members go
  // (the scanner must not stop, nor the library unload, under that worker), and
  // it frees the device for the next test in this process.
  while (!open_handles_.empty()) Close(open_handles_.back());
  online_.Close();
}

// The simulator server exists before the device is installed. The online event is created set, so
// the device counts as online from the start until SetOnline(false).
void ScannerFixture::StartScanner(const std::string& serial, std::uint32_t warmup_reads) {
  simscanner::DeviceOptions options;
  options.serial = serial;
  options.warmup_reads = warmup_reads;
  server_ = std::make_unique<simscanner::SimServer>(options);
  const std::optional<std::string> path = pw::testing::InstallSimulatedDevice(serial, {.hal_model = true});
  ASSERT_TRUE(path);
  // path_ must hold the installed path before the event is named from it below.
  path_ = *platform::Utf8ToUtf16(*path);
  platform::sync::EventOptions event;
  event.initially_set = true;
  event.rights = platform::sync::SignalRights::OwnerOnly;
  online_ = platform::sync::NamedEvent::Create(*support::DeviceOnEventName(path_), event);
  ASSERT_TRUE(online_);
}

// Toggles the event made in StartScanner, so it only has an effect after that call.
void ScannerFixture::SetOnline(bool online) {
  if (online) online_.Set();
  else online_.Reset();
}

// Whatever the export returns, the result document is always taken over and parsed, so code is
// filled even when ok is false. out is set only when the export handed back a string.
ControlAnswer ScannerFixture::Control(void* handle, std::uint32_t code, const std::u16string* in, const void* pIn,
                                      std::size_t sizeIn, void* pOut, std::size_t* outSize) {
  com::BSTR out = nullptr;
  com::BSTR result = nullptr;
  ControlAnswer answer;
  // The export takes a non-const input pointer, hence the const_cast; a null `in` passes a null
  // string.
  answer.ok = control_(handle, code, in != nullptr ? in->c_str() : nullptr, &out, const_cast<void*>(pIn), sizeIn,
                       pOut, outSize, &result) != 0;
  const com::Bstr document = com::Bstr::TakeOwnership(result);
  answer.code = ResultCode(document.View());
  if (out != nullptr) answer.out = com::Bstr::TakeOwnership(out).ToU16String();
  return answer;
}

// size goes in as the buffer's capacity and comes back as the byte count. For example, capacity
// 65536 with 4096 bytes read leaves bytes.size() at 4096; on failure bytes is emptied.
ReadAnswer ScannerFixture::Read(void* handle, std::size_t capacity) {
  ReadAnswer answer;
  answer.bytes.resize(capacity);
  std::size_t size = capacity;
  com::BSTR meta = nullptr;
  answer.ok = read_(handle, answer.bytes.data(), &size, &meta, &answer.boundary) != 0;
  answer.bytes.resize(answer.ok ? size : 0);
  answer.meta = com::Bstr::TakeOwnership(meta).ToU16String();
  // On success the metadata is not a result document, so no ErrorCode is parsed and code stays 0.
  answer.code = answer.ok ? 0 : ResultCode(answer.meta);
  return answer;
}

ReadAnswer ScannerFixture::ReadPastWarmUp(void* handle, std::size_t capacity) {
  constexpr std::uint32_t kLampWarming = 0x800B;
  ReadAnswer read = Read(handle, capacity);
  // At most 1001 reads in all; the last answer is returned whether or not the lamp finished
  // warming.
  for (int again = 0; again < 1000 && !read.ok && read.code == kLampWarming; ++again) read = Read(handle, capacity);
  return read;
}

// The handle comes back through the output buffer of sizeof(void*) bytes. Only a non-null handle
// is recorded for TearDown to close.
void* ScannerFixture::Open() {
  void* handle = nullptr;
  std::size_t size = sizeof handle;
  const ControlAnswer opened = Control(nullptr, LLD_CC_OPEN_DEVICE, &path_, nullptr, 0, &handle, &size);
  EXPECT_TRUE(opened.ok) << opened.code;
  if (handle != nullptr) open_handles_.push_back(handle);
  return handle;
}

// Returns the ErrorCode of the result document, not the export's success flag.
std::uint32_t ScannerFixture::Lock(void* handle, std::uint32_t timeout) {
  return Control(handle, LLD_CC_LOCK_SCANNER, nullptr, &timeout, sizeof timeout).code;
}

// Erasing first keeps TearDown from closing this handle a second time; the answer to the close is
// ignored.
void ScannerFixture::Close(void* handle) {
  std::erase(open_handles_, handle);
  Control(handle, LLD_CC_CLOSE_DEVICE);
}

// On failure the test is marked failed and an empty document is returned, so later calls still
// run.
std::u16string ScannerFixture::FeederSettings(void* handle, bool duplex, bool color, int dpi) {
  const ControlAnswer supported = Control(handle, LLD_CC_GET_SUPPORTED);
  EXPECT_TRUE(supported.ok && supported.out);
  const auto current = scan::FeederOnlySettings(supported.out.value_or(u""), duplex, color, dpi);
  EXPECT_TRUE(current);
  return current.value_or(u"");
}

}  // namespace pw::lld::testing
