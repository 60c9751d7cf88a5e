// The driver's requests to the host.
#include "host/host_calls.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/dylib/library.h"
#include "state/driver_state.h"

namespace pw::isis {
namespace {

// Puts `high` in the upper 16 bits and the low 16 bits of `low` below it, so Pack(3, 0x0102) gives
// 0x00030102; bits of `low` above 16 are dropped.
std::uint32_t Pack(std::uint32_t high, std::uint32_t low) { return (high << 16) | (low & 0xFFFF); }

// The opened default-driver library and three entry points taken from it; any pointer can be null,
// and every caller below checks it before calling.
struct DefaultDriver {
  dylib::Library library;
  PixDefault23Fn process = nullptr;
  PixDefault47Fn read = nullptr;
  PixDefault48Fn store = nullptr;
};

// Found once through the library search folders and kept for the process.
DefaultDriver& Defaults() {
  // The lambda runs once, on the first call, and a function-local static is initialised only once
  // even when several threads call at the same time; the Library object is kept beside the
  // pointers taken from it.
  static DefaultDriver driver = [] {
    DefaultDriver d;
    d.library = dylib::Library::OpenFromSearchPath(kDefaultDriverLibrary);
    d.process = d.library.Function<PixDefault23Fn>(kPixDefault23Name);
    d.read = d.library.Function<PixDefault47Fn>(kPixDefault47Name);
    d.store = d.library.Function<PixDefault48Fn>(kPixDefault48Name);
    return d;
  }();
  return driver;
}

}  // namespace

// Answers -1 without calling when there is no host record or no callback; otherwise returns the
// callback's own answer, passing callback_context rather than the record as the first argument.
std::int32_t CallHost(std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  HostRecord* host = State().Host;
  if (host == nullptr || host->callback == nullptr) return -1;
  return host->callback(host->callback_context, message, wparam, lparam);
}

// Takes the record from the caller instead of State() and passes the record pointer itself where
// CallHost passes callback_context.
std::int32_t CallHostWithRecord(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  if (host == nullptr || host->callback == nullptr) return -1;
  return host->callback(host, message, wparam, lparam);
}

// The high half of wparam carries the number negated: number 5 gives 0xFFFFFFFB, shifted to
// 0xFFFB0000. A host answer of 0 means no string, and the last byte is forced to NUL so a full
// buffer still ends the C string.
std::optional<std::string> FetchString(std::uint32_t number) {
  char buffer[kFetchStringMax] = {};
  const std::uint32_t wparam = (0u - number) << 16;
  if (CallHost(kMsgFetchString, wparam, reinterpret_cast<std::intptr_t>(buffer)) == 0) return std::nullopt;
  buffer[sizeof buffer - 1] = '\0';
  return std::string(buffer);
}

std::string FetchStringOr(std::uint32_t number, const char* fallback) {
  return FetchString(number).value_or(fallback);
}

// lparam is type << 16 | tag, so type 4 and tag 0x0101 send 0x00040101.
void RegisterTag(std::uint16_t tag, std::uint16_t type) { CallHost(kMsgRegisterTag, 0, Pack(type, tag)); }
void SetNumber(std::uint16_t tag, std::int32_t value) { CallHost(kMsgSetNumber, tag, value); }
void SetText(std::uint16_t tag, const std::string& text) {
  CallHost(kMsgSetText, tag, reinterpret_cast<std::intptr_t>(text.c_str()));
}
// The host gets the address of this function's copy of `value`, which lives only until the call
// returns.
void SetRational(std::uint16_t tag, Rational value) {
  CallHost(kMsgSetRational, tag, reinterpret_cast<std::intptr_t>(&value));
}

// A host answer of 0 means success here, the reverse of FetchString, where 0 means failure.
std::optional<std::int32_t> GetNumber(std::uint16_t tag) {
  std::int32_t value = 0;
  if (CallHost(kMsgGetNumber, tag, reinterpret_cast<std::intptr_t>(&value)) != 0) return std::nullopt;
  return value;
}

std::optional<Rational> GetRational(std::uint16_t tag) {
  Rational value{0, 0};
  if (CallHost(kMsgGetRational, tag, reinterpret_cast<std::intptr_t>(&value)) != 0) return std::nullopt;
  return value;
}

// The buffer has one byte more than `size`, so the NUL written at [size] always ends it; the
// host's answer is ignored, and a host that writes nothing leaves the zeroed buffer, giving an
// empty string.
std::string GetText(std::uint16_t tag, std::uint32_t size) {
  std::vector<char> buffer(size + 1, '\0');
  CallHost(kMsgGetText, Pack(size, tag), reinterpret_cast<std::intptr_t>(buffer.data()));
  buffer[size] = '\0';
  return buffer.data();
}

// The count goes first, with the count in the high half; then each dependent is sent with its
// position in the high half and the tag in the low half.
void DeclareDependents(std::uint16_t tag, std::initializer_list<std::uint16_t> dependents) {
  CallHost(kMsgDependentCount, Pack(static_cast<std::uint32_t>(dependents.size()), tag), 0);
  std::uint32_t index = 0;
  for (std::uint16_t dependent : dependents) CallHost(kMsgDependent, Pack(index++, tag), dependent);
}

// The kind fills the high half of wparam and leaves the low half zero; lparam packs entries over
// type.
void BeginConstraint(std::uint16_t kind, std::uint16_t entries, std::uint16_t type) {
  CallHost(kMsgBeginConstraint, static_cast<std::uint32_t>(kind) << 16, Pack(entries, type));
}
// Pack keeps only the low 16 bits of `id` in wparam, while `next_id` goes whole in lparam.
void AttachConstraint(std::uint16_t tag, std::uint32_t id, std::uint32_t next_id) {
  CallHost(kMsgAttachConstraint, Pack(tag, id), next_id);
}
void SetEntry(std::uint32_t id, std::uint16_t entry, std::int32_t value) {
  CallHost(kMsgSetEntry, Pack(entry, id), value);
}
void SetRationalEntry(std::uint32_t id, std::uint16_t entry, Rational value) {
  CallHost(kMsgSetRationalEntry, Pack(entry, id), reinterpret_cast<std::intptr_t>(&value));
}
void SetTextEntry(std::uint32_t id, std::uint16_t entry, const std::string& text) {
  CallHost(kMsgSetTextEntry, Pack(entry, id), reinterpret_cast<std::intptr_t>(text.c_str()));
}
void LinkConstraints(std::uint32_t one_value_id, std::uint32_t id) { CallHost(kMsgLinkConstraint, one_value_id, id); }

// A failed request and an empty list both answer 0.
std::uint32_t ListCount(std::uint16_t tag) {
  std::uint32_t count = 0;
  if (CallHost(kMsgListCount, tag, reinterpret_cast<std::intptr_t>(&count)) != 0) return 0;
  return count;
}

// The host's answer is ignored, so an index with no entry gives the empty string of the zeroed
// buffer; the last byte is forced to NUL.
std::string ListEntry(std::uint16_t tag, std::uint16_t index) {
  char buffer[kListEntryMax] = {};
  CallHost(kMsgListEntry, Pack(index, tag), reinterpret_cast<std::intptr_t>(buffer));
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

// Answers 0 when the default library or its processing function was not found.
std::int32_t DefaultProcessing(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  DefaultDriver& defaults = Defaults();
  if (defaults.process == nullptr) return 0;
  return defaults.process(host, message, wparam, lparam);
}

// The fallback is copied in first, so it is what comes back when the read function is missing or
// leaves the buffer alone. strncpy copies at most `size` characters: size 4 with fallback "abcdef"
// gives "abcd".
std::string ReadStoredSetting(const std::string& section, const std::string& entry, const std::string& fallback,
                              std::uint32_t size) {
  std::vector<char> buffer(size + 1, '\0');
  std::strncpy(buffer.data(), fallback.c_str(), size);
  DefaultDriver& defaults = Defaults();
  if (defaults.read != nullptr) defaults.read(0, section.c_str(), entry.c_str(), buffer.data(), size);
  buffer[size] = '\0';
  return buffer.data();
}

// Does nothing when the store function was not found; the first argument passed to it is always 0.
void StoreSetting(const std::string& section, const std::string& entry, const std::string& value) {
  DefaultDriver& defaults = Defaults();
  if (defaults.store != nullptr) defaults.store(0, section.c_str(), entry.c_str(), value.c_str());
}

}  // namespace pw::isis
