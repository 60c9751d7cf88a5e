// Event handles.
#include "platform/sync/named_event.h"

#include "object_file.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

// The create path turns the options into a request that carries the initial record. Combinations
// that RequestFor rejects fail with ERROR_INVALID_PARAMETER before any name is looked at.
template <typename Name>
std::shared_ptr<SyncObject> CreateEventObject(Name name, const EventOptions& options) {
  const std::optional<NamedObjectRequest> request = RequestFor(options);
  if (!request) {
    SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::uint32_t error = 0;
  auto object = MakeObject(name, *request, error);
  // MakeObject's result is stored as the thread's last error even on success. A create that found
  // the object already there therefore reports ERROR_ALREADY_EXISTS.
  SetLastError(error);
  return object;
}

// The open path has no create state, so MakeObject only opens. An empty name gives
// ERROR_INVALID_NAME, and a missing object gives ERROR_FILE_NOT_FOUND.
template <typename Name>
std::shared_ptr<SyncObject> OpenEventObject(Name name, Access access) {
  std::uint32_t error = 0;
  NamedObjectRequest request;
  request.kind = ObjectKind::Event;
  request.access = access;
  auto object = MakeObject(name, request, error);
  SetLastError(error);
  return object;
}

}  // namespace

std::optional<NamedObjectRequest> RequestFor(const EventOptions& options) {
  // A lock-like event is accepted only with auto reset. A manual-reset, lock-like combination is
  // refused.
  if (options.lock_like && options.reset != ResetMode::Auto) return std::nullopt;
  NamedObjectRequest request;
  request.kind = ObjectKind::Event;
  request.rights = options.rights;
  ObjectState state{};
  state.magic = kObjectMagic;
  state.version = kObjectVersion;
  state.kind = static_cast<std::uint32_t>(ObjectKind::Event);
  // For example, manual reset, not lock-like and kept gives kFlagManualReset | kFlagKept.
  state.flags = (options.reset == ResetMode::Manual ? kFlagManualReset : 0) | (options.lock_like ? kFlagLockToken : 0) |
                (options.kept ? kFlagKept : 0);
  // The signalled state is value 1 and the unsignalled state is 0.
  state.value = options.initially_set ? 1 : 0;
  request.create = state;
  // A lock-like event created unsignalled is taken by its creator, through TryTake, only when this
  // call made the object, so the creator starts as its holder. Created signalled, it starts free.
  request.hold_when_created = options.lock_like && !options.initially_set;
  request.replace_unlike = options.replace_unlike;
  return request;
}

NamedEvent NamedEvent::Create(std::u16string_view name, const EventOptions& options) {
  return NamedEvent(CreateEventObject(name, options));
}
NamedEvent NamedEvent::Create(std::string_view utf8_name, const EventOptions& options) {
  return NamedEvent(CreateEventObject(utf8_name, options));
}
NamedEvent NamedEvent::Open(std::u16string_view name, Access access) {
  return NamedEvent(OpenEventObject(name, access));
}
NamedEvent NamedEvent::Open(std::string_view utf8_name, Access access) {
  return NamedEvent(OpenEventObject(utf8_name, access));
}

bool NamedEvent::Set() const {
  // Starts as ERROR_INVALID_HANDLE, so a null handle fails with that error. Otherwise the object's
  // own error is kept.
  std::uint32_t error = win::ERROR_INVALID_HANDLE;
  const bool done = object_ != nullptr && object_->SetEvent(error);
  // On success the thread's last error is cleared to ERROR_SUCCESS.
  SetLastError(done ? win::ERROR_SUCCESS : error);
  return done;
}

bool NamedEvent::Reset() const {
  std::uint32_t error = win::ERROR_INVALID_HANDLE;
  const bool done = object_ != nullptr && object_->ResetEvent(error);
  SetLastError(done ? win::ERROR_SUCCESS : error);
  return done;
}

}  // namespace pw::platform::sync
