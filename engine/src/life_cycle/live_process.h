// Whether a process id names a live process that an account runs.
#pragma once

#include <sys/types.h>

namespace pw::engine {

// True when `pid` is a live process whose real, effective, saved or file-system
// user is `uid`. Where the system hides other accounts' processes, any live
// process passes.
bool IsLiveProcessOf(pid_t pid, uid_t uid);

}  // namespace pw::engine
