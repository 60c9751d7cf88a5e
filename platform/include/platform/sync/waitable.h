// Base of the kernel-object handles that the wait functions accept.
#pragma once

#include <cstdint>
#include <memory>

namespace pw::platform::sync {

class SyncObject;  // the shared state behind a handle (internal)

// What a handle may do with its object. Waiting that changes the object (taking
// an auto-reset event or a semaphore count) also needs an object file this
// process may write.
enum class Access : std::uint32_t {
  Synchronize = 1,  // wait on it
  ModifyState = 2,  // set, reset, release
  All = 3,
};

// Who may open a named object to signal it. Everyone: every account may open,
// wait on and signal it (object file mode 0666, whatever the umask; a lock,
// which every account takes and gives back through the kernel's lock on a file
// it only reads, has files its maker alone writes, 0644). OwnerOnly: every
// account may open it and wait without changing it, only the creating account
// may signal it (0644).
enum class SignalRights : std::uint32_t { Everyone = 0, OwnerOnly = 1 };

// Names the objects answer to:
//  "Global\name"  one namespace shared by every session and user;
//  "Local\name" and "name"  the calling user's own namespace;
//  ""  an unnamed object, reachable only through the handle (and its process).
// Names are case-sensitive. Events and semaphores share one namespace.

// A handle: move-only, closing it (destruction) drops this process's hold on the
// object; a named object disappears when the last handle in any process closes
// (or its process ends).
class Waitable {
 public:
  Waitable() = default;
  Waitable(Waitable&&) noexcept = default;
  Waitable& operator=(Waitable&&) noexcept = default;
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;
  ~Waitable() = default;

  bool IsValid() const { return object_ != nullptr; }
  explicit operator bool() const { return IsValid(); }
  void Close() { object_.reset(); }

  // WaitForSingleObject on this handle: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
  std::uint32_t Wait(std::uint32_t milliseconds) const;

  SyncObject* object() const { return object_.get(); }

 protected:
  explicit Waitable(std::shared_ptr<SyncObject> object) : object_(std::move(object)) {}
  std::shared_ptr<SyncObject> object_;
};

}  // namespace pw::platform::sync
