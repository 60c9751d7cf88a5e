// Objects an account made in its own namespace, opened by a process of another account (root's service) to signal them.
#pragma once

#include <cstdint>
#include <string_view>
#include <sys/types.h>

#include "platform/sync/waitable.h"

namespace pw::platform::sync {

// What an account's object must be for another account's process to touch it:
// its kind and exactly these flags (ObjectState's kFlag* bits).
struct AccountObjectKind {
  bool semaphore = false;
  std::uint32_t flags = 0;
};

// A handle on an object that account `owner` made in its own namespace under
// `name` (a name of that namespace, without "Global\"), opened only to signal
// it. Nothing the account controls leads it elsewhere or holds it up: the
// folder must be the account's own (platform::OpenAccountsOwnFolder), the
// object file a regular file of that account with one name only (no link of
// any kind), its record sound and of the expected kind and flags; the file is
// mapped so that cutting it later crashes nothing, and no lock of it is ever
// waited for. Never creates, never removes. Invalid when any check fails.
class AccountObject : public Waitable {
 public:
  AccountObject() = default;
  static AccountObject Open(uid_t owner, std::string_view name, const AccountObjectKind& kind);

  // SetEvent on an event; false on failure or on a semaphore.
  bool Set() const;
  // ReleaseSemaphore by `count` on a semaphore; false on failure or on an event.
  bool Release(std::int32_t count) const;

 private:
  using Waitable::Waitable;
};

}  // namespace pw::platform::sync
