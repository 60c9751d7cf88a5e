// Listening sockets bound inside an opened folder, never through a path another account could redirect.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/unique_fd.h"

namespace pw::simscanner {

// A stream socket bound as `name` in `folder` and listening with `backlog`. The
// socket file takes its mode at bind from `umask` (a mode set by path afterwards
// would follow whatever replaced it). Invalid, with errno set, when a step fails.
platform::UniqueFd ListenInFolder(int folder, const std::string& name, mode_t umask, int backlog);

}  // namespace pw::simscanner
