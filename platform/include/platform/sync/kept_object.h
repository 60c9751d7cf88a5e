// Objects the set-up makes once for every account to share: kept, and made anew when what has the name is not them.
#pragma once

#include <string>
#include <string_view>

#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"

namespace pw::platform::sync {

// Makes the object (its options' `kept` set) unless the one under the name is
// just what these options make; one that is not (another kind, a lock that is
// none, other flags or counts, a damaged record, a file other accounts may
// write or with links elsewhere) is replaced, and `remade` says what it was;
// empty when it was kept or newly made. Each handle closes at once. False with
// LastError() on failure; ERROR_ACCESS_DENIED where this process only opens
// the objects (another account's shared folder).
bool MakeKeptObject(std::string_view name, const EventOptions& options, std::string& remade);
bool MakeKeptObject(std::string_view name, const SemaphoreOptions& options, std::string& remade);

}  // namespace pw::platform::sync
