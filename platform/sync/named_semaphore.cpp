// Semaphore handles.
#include "platform/sync/named_semaphore.h"

#include "object_file.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

// The create path turns the options into a request that carries the initial record. Counts that
// RequestFor rejects fail with ERROR_INVALID_PARAMETER before any name is looked at.
template <typename Name>
std::shared_ptr<SyncObject> CreateSemaphoreObject(Name name, const SemaphoreOptions& options) {
  const std::optional<NamedObjectRequest> request = RequestFor(options);
  if (!request) {
    SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::uint32_t error = 0;
  auto object = MakeObject(name, *request, error);
  // MakeObject's result becomes the thread's last error even on success. Finding an existing
  // object reports ERROR_ALREADY_EXISTS.
  SetLastError(error);
  return object;
}

// The open path has no create state, so only an existing object of this kind is opened, with the
// access asked for.
template <typename Name>
std::shared_ptr<SyncObject> OpenSemaphoreObject(Name name, Access access) {
  NamedObjectRequest request;
  request.kind = ObjectKind::Semaphore;
  request.access = access;
  std::uint32_t error = 0;
  auto object = MakeObject(name, request, error);
  SetLastError(error);
  return object;
}

}  // namespace

std::optional<NamedObjectRequest> RequestFor(const SemaphoreOptions& options) {
  // The accepted range is 0 <= initial <= maximum with maximum >= 1. For example, initial 3 with
  // maximum 2, or maximum 0, fails.
  if (options.maximum_count < 1 || options.initial_count < 0 || options.initial_count > options.maximum_count) {
    return std::nullopt;
  }
  NamedObjectRequest request;
  request.kind = ObjectKind::Semaphore;
  request.rights = options.rights;
  ObjectState state{};
  state.magic = kObjectMagic;
  state.version = kObjectVersion;
  state.kind = static_cast<std::uint32_t>(ObjectKind::Semaphore);
  // A count-1 semaphore is a lock: the kernel must give it back when its holder dies.
  state.flags = (options.maximum_count == 1 ? kFlagLockToken : 0) | (options.kept ? kFlagKept : 0);
  // The range check above means both counts are non-negative, so the unsigned casts keep their
  // values.
  state.value = static_cast<std::uint32_t>(options.initial_count);
  state.maximum = static_cast<std::uint32_t>(options.maximum_count);
  request.create = state;
  // A count-1 semaphore created with count 0 is taken by its creator right after a fresh create,
  // so the creator holds the lock. Created with count 1, it starts free.
  request.hold_when_created = options.maximum_count == 1 && options.initial_count == 0;
  // With replace_unlike, a create puts a new object in place of an existing one that differs from
  // what it asks for.
  request.replace_unlike = options.replace_unlike;
  return request;
}

NamedSemaphore NamedSemaphore::Create(std::u16string_view name, const SemaphoreOptions& options) {
  return NamedSemaphore(CreateSemaphoreObject(name, options));
}
NamedSemaphore NamedSemaphore::Create(std::string_view utf8_name, const SemaphoreOptions& options) {
  return NamedSemaphore(CreateSemaphoreObject(utf8_name, options));
}
NamedSemaphore NamedSemaphore::Open(std::u16string_view name, Access access) {
  return NamedSemaphore(OpenSemaphoreObject(name, access));
}
NamedSemaphore NamedSemaphore::Open(std::string_view utf8_name, Access access) {
  return NamedSemaphore(OpenSemaphoreObject(utf8_name, access));
}

// This wrapper only maps the result to the thread's last error. The count and previous_count are
// handled by the object's ReleaseSemaphore.
bool NamedSemaphore::Release(std::int32_t count, std::int32_t* previous_count) const {
  // Starts as ERROR_INVALID_HANDLE, so a null handle fails with that error.
  std::uint32_t error = win::ERROR_INVALID_HANDLE;
  const bool done = object_ != nullptr && object_->ReleaseSemaphore(count, previous_count, error);
  SetLastError(done ? win::ERROR_SUCCESS : error);
  return done;
}

}  // namespace pw::platform::sync
