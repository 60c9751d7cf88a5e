// Reaching a simulated scanner's socket by its name in one step: what is looked at is what is connected to.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

#include "platform/layer_namespaces.h"
#include "platform/unique_fd.h"

namespace pw::platform::stillimage {

// How reaching a simulator's socket ended.
struct SimulatorSocket {
  enum class Result {
    Connected,      // `fd` is connected to the simulator that listens under the name
    NotListening,   // nothing at the name, a file that is no socket, or a socket nobody listens on
    Unreachable,    // the name cannot be reached (`error`: the errno), e.g. a file where a folder belongs
    Link,           // the name is a symbolic link: `name` is where it leads, `account` made it
    OtherAccount,   // the socket is `account`'s, or `account` listens on it: neither root nor this account
    UnknownServer,  // who listens cannot be told
    OtherName,      // the simulator listens under `name`, another whole name: the socket's second name
  };
  Result result = Result::NotListening;
  UniqueFd fd;
  int error = 0;
  uid_t account = 0;
  std::filesystem::path name;
};

// Opens `socket_path` without following a link and connects through that very
// descriptor (/proc/self/fd/N), so that a link put under the name after the
// look leads nowhere. The socket must be root's or this account's, so must the
// process that listens on it, and that process must listen under the whole of
// `socket_path`: a second name of another simulator's socket, another serial's
// or one of the same serial under another root, is refused.
SimulatorSocket ConnectSimulatorSocket(const std::filesystem::path& socket_path);

// Tests: `hook` runs between the open and the connect, with the socket's path.
void SetSimulatorSocketOpenedHookForTesting(std::function<void(const std::filesystem::path&)> hook);

}  // namespace pw::platform::stillimage
