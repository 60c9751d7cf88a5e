// Events: manual or auto reset, named (shared between processes and widths) or unnamed.
#pragma once

#include <string_view>

#include "platform/sync/waitable.h"

namespace pw::platform::sync {

enum class ResetMode : std::uint32_t { Manual = 0, Auto = 1 };

struct EventOptions {
  ResetMode reset = ResetMode::Manual;
  bool initially_set = false;
  SignalRights rights = SignalRights::Everyone;
  // An auto-reset event used as a lock: a wait takes it, Set gives it back.
  // The take belongs to the handle that made it, so a process that dies (or a
  // handle closed) while holding it gives it back by itself, and waiters get it
  // within a fraction of a second. Set on a handle that holds no take does
  // nothing when the event is free and fails with kErrorNotOwner when another
  // handle holds it. Created not set, the creating handle holds it. Requires
  // ResetMode::Auto (else ERROR_INVALID_PARAMETER). A named object keeps what
  // its creator chose, so every user of one name passes the same options; an
  // unnamed one is a plain auto-reset event (no other process can hold it).
  bool lock_like = false;
  // Kept when its last handle closes, as SemaphoreOptions::kept.
  bool kept = false;
  // A create where this process makes objects that finds under the name an
  // object other than these options make (another kind, flags or maximum, a
  // damaged record, a file mode other than `rights` give, as one others may
  // write, or a file with a second name) puts a new one in its place rather
  // than open it: whoever held the one found keeps it alone, and no later
  // opener reaches it. One just like it is opened as any create opens it.
  bool replace_unlike = false;
};

class NamedEvent : public Waitable {
 public:
  NamedEvent() = default;

  // CreateEvent: creates the object, or opens it when it exists (LastError()
  // then ERROR_ALREADY_EXISTS and the other options are ignored). Empty name:
  // an unnamed event. Fails (invalid handle) with ERROR_INVALID_NAME for a name
  // that cannot be mapped, ERROR_INVALID_HANDLE when a semaphore or an event of
  // the other reset mode or lock kind (`lock_like`) has the name, which is then
  // no object this create could serve with, ERROR_ACCESS_DENIED when the
  // existing object may not be opened.
  static NamedEvent Create(std::u16string_view name, const EventOptions& options);
  static NamedEvent Create(std::string_view utf8_name, const EventOptions& options);

  // OpenEvent: only an existing object; ERROR_FILE_NOT_FOUND when nobody holds it.
  static NamedEvent Open(std::u16string_view name, Access access = Access::All);
  static NamedEvent Open(std::string_view utf8_name, Access access = Access::All);

  // SetEvent, ResetEvent: false on failure (LastError() says why).
  bool Set() const;
  bool Reset() const;

 private:
  using Waitable::Waitable;
};

}  // namespace pw::platform::sync
