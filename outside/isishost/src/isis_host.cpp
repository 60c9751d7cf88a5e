// The ISIS host stand-in.
#include "isishost/isis_host.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

#include "isishost/messages.h"
#include "platform/resources/resource_module.h"
#include "platform/text.h"

namespace pw::isis {

// A single switch shared by every host; CancelPoll reads it atomically, so another thread may set
// it.
std::atomic<bool> IsisHost::cancel_{false};

// Throws when the library cannot be loaded or does not export the PixMain entry.
IsisHost::IsisHost(const std::filesystem::path& driver, std::uint16_t source_id)
    : driver_(dylib::Library::Open(driver)) {
  if (!driver_) throw std::runtime_error("cannot load the driver " + driver.string() + ": " + driver_.Error());
  pix_main_ = driver_.Function<PixMainFn>(kPixMainName);
  if (pix_main_ == nullptr) throw std::runtime_error(driver.string() + " does not export PixMain");
  // A second reference to the loaded module, for its resource table.
  driver_handle_ = dlopen(driver_.Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
  Prepare(source_id);
}

// No library is loaded here: every message goes to entry, and driver strings come from strings.
IsisHost::IsisHost(PixMainFn entry, StringSource strings, std::uint16_t source_id)
    : pix_main_(entry), strings_(std::move(strings)) {
  Prepare(source_id);
}

// Must run before any Send, because the driver calls back through the callbacks and contexts
// stored in this record.
void IsisHost::Prepare(std::uint16_t source_id) {
  slot_.owner = this;
  slot_.record.callback = &IsisHost::Callback;
  // The context is the record itself, so callbacks made with either find the host.
  slot_.record.callback_context = &slot_.record;
  slot_.record.source_id = source_id;
  slot_.record.next_stage = &IsisHost::NextStage;
  slot_.record.next_context = &slot_.record;
}

IsisHost::~IsisHost() {
  if (driver_handle_ != nullptr) dlclose(driver_handle_);
}

// Every message goes to the driver's PixMain together with this host's record, which is how the
// driver's callbacks find the host again.
std::int32_t IsisHost::Send(std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  return pix_main_(&slot_.record, message, wparam, lparam);
}

// The tag is registered first because the store's Set refuses unregistered tags. The driver then
// receives the address of CancelPoll as the tag's value.
std::int32_t IsisHost::GiveCancelPoll() {
  // The host's own tag: drivers do not register it.
  tags_.Handle(kMsgRegisterTag, 0, (static_cast<std::intptr_t>(kTypeLong) << 16) | 1299);
  return Send(kMsgSetNumber, 1299, reinterpret_cast<std::intptr_t>(&IsisHost::CancelPoll));
}

// Answers 1 once cancel_ has been set on any host, and 0 otherwise.
std::int32_t PW_STDCALL IsisHost::CancelPoll() { return cancel_ ? 1 : 0; }

// An injected string source takes precedence over the module's resource table.
std::string IsisHost::DriverString(std::uint32_t number) const {
  if (strings_) return strings_(number);
  const auto module = platform::ResourceModule::FromHandle(driver_handle_);
  if (!module) return {};
  const auto text = module->LoadString(number);
  if (!text) return {};
  return platform::Utf16ToUtf8(*text).value_or("");
}

std::int32_t IsisHost::FetchString(std::uint32_t wparam, std::intptr_t lparam) const {
  // The string number is the negated, signed high half of wparam. For example, a high half of
  // 0xFFF6 reads as -10, which gives number 10.
  const auto number = static_cast<std::uint32_t>(-static_cast<std::int16_t>(wparam >> 16));
  const std::string text = DriverString(number);
  // Writes nothing and returns 0 for an unknown or empty string, or when there is no buffer.
  if (text.empty() || lparam == 0) return 0;
  // Copies at most kFetchStringMax - 1 characters plus a terminator, and returns the number of
  // characters copied.
  const std::size_t count = std::min<std::size_t>(text.size(), kFetchStringMax - 1);
  std::memcpy(reinterpret_cast<char*>(lparam), text.data(), count);
  reinterpret_cast<char*>(lparam)[count] = '\0';
  return static_cast<std::int32_t>(count);
}

std::int32_t PW_STDCALL IsisHost::Callback(void* context, std::uint32_t message, std::uint32_t wparam,
                                           std::intptr_t lparam) {
  auto* slot = reinterpret_cast<Slot*>(context);
  if (slot == nullptr || slot->owner == nullptr) return -1;
  IsisHost& host = *slot->owner;
  // String fetches are answered here; every other callback message goes to the tag store.
  if (message == kMsgFetchString) return host.FetchString(wparam, lparam);
  return host.tags_.Handle(message, wparam, lparam);
}

std::int32_t PW_STDCALL IsisHost::NextStage(void* context, std::uint32_t /*message*/, std::uint16_t count,
                                            std::intptr_t lparam) {
  auto* slot = reinterpret_cast<Slot*>(context);
  if (slot == nullptr || slot->owner == nullptr) return -1;
  // A negative next_answer_ is returned to the driver as it stands, and no bytes are counted.
  if (slot->owner->next_answer_ < 0) return slot->owner->next_answer_;
  // Counted, not kept: the application has the bytes already, and keeping them
  // here would hold a whole batch.
  if (lparam != 0) slot->owner->next_stage_bytes_ += count;
  return 0;
}

}  // namespace pw::isis
