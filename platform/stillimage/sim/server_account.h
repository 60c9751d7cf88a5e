// Whose simulated scanner answers on a socket: a client uses only root's or its own account's.
#pragma once

#include <sys/types.h>

#include <optional>

namespace pw::platform::stillimage::sim {

// The account of the process that listens at the other end of a connected Unix
// socket, as the kernel recorded it; nullopt when it cannot be read.
std::optional<uid_t> ServerAccount(int connected_socket);

// Whether a client of this account talks to a simulator run by `server`: root's
// (the one an installed scanner is served by) or the client's own. Another
// account's daemon could stand where root's belongs and answer as the scanner.
bool IsTrustedServer(uid_t server);

}  // namespace pw::platform::stillimage::sim
