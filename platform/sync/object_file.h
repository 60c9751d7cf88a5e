// Creating and opening the shared file of a named object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "object_state.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/waitable.h"

namespace pw::platform::sync {

class SyncObject;

struct NamedObjectRequest {
  ObjectKind kind = ObjectKind::Event;
  Access access = Access::All;
  // Set to create the object when it does not exist (or is stale), with this
  // state and rights; empty to open an existing one only.
  std::optional<ObjectState> create;
  SignalRights rights = SignalRights::Everyone;
  // A newly made lock-token object starts held by the creating handle.
  bool hold_when_created = false;
  // A create in our own folder puts a new object in place of one unlike `create` (EventOptions::replace_unlike).
  bool replace_unlike = false;
};

// Null on failure, with `error`; `error` is ERROR_ALREADY_EXISTS when a create
// opened an existing object, else ERROR_SUCCESS.
std::shared_ptr<SyncObject> OpenNamedObject(std::string_view utf8_name,
                                            const NamedObjectRequest& request,
                                            std::uint32_t& error);

// Whether the file at `fd` holds a record as its creator wrote it (complete,
// of a known kind, its fixed fields unchanged); `record` gets what it holds.
bool IsSoundRecord(int fd, ObjectState& record);

// The set-up's make of an object every account shares: makes it, keeps the
// object under the name when it is just what `request` makes (its kind,
// flags, maximum, file modes, one link per file), and otherwise puts a new one
// in its place, saying in `remade` what the one found was (empty when kept or
// newly made). Only where this process makes objects (else ERROR_ACCESS_DENIED).
std::shared_ptr<SyncObject> MakeKeptObject(std::string_view utf8_name, const NamedObjectRequest& request,
                                           std::uint32_t& error, std::string& remade);

// What an event's or a semaphore's create asks for; nullopt for options no object can have.
std::optional<NamedObjectRequest> RequestFor(const EventOptions& options);
std::optional<NamedObjectRequest> RequestFor(const SemaphoreOptions& options);

// Makes the handle's object from a UTF-16 or UTF-8 name: unnamed when empty.
std::shared_ptr<SyncObject> MakeObject(std::u16string_view name, const NamedObjectRequest& request,
                                       std::uint32_t& error);
std::shared_ptr<SyncObject> MakeObject(std::string_view utf8_name, const NamedObjectRequest& request,
                                       std::uint32_t& error);

}  // namespace pw::platform::sync
