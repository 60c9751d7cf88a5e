// Opening a simulator's socket without following a link, and connecting through that descriptor.
#include "platform/stillimage/sim_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "server_account.h"

namespace pw::platform::stillimage {

namespace {

using Result = SimulatorSocket::Result;

std::function<void(const std::filesystem::path&)>& OpenedHook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

SimulatorSocket Ended(Result result, int error = 0) {
  SimulatorSocket reached;
  reached.result = result;
  reached.error = error;
  return reached;
}

// Where the link open as `link` leads; empty when it cannot be read.
std::filesystem::path LinkTarget(int link) {
  char target[4096];
  const ssize_t size = ::readlinkat(link, "", target, sizeof target);
  return size > 0 && static_cast<std::size_t>(size) < sizeof target ? std::string(target, static_cast<std::size_t>(size))
                                                                      : std::string();
}

// The whole name the process at the other end listens under; empty when it has none.
std::filesystem::path ListeningName(int connected) {
  sockaddr_un peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(connected, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
      size <= offsetof(sockaddr_un, sun_path) || peer.sun_path[0] == '\0') {
    return {};
  }
  return std::string(peer.sun_path, ::strnlen(peer.sun_path, size - offsetof(sockaddr_un, sun_path)));
}

}  // namespace

void SetSimulatorSocketOpenedHookForTesting(std::function<void(const std::filesystem::path&)> hook) {
  OpenedHook() = std::move(hook);
}

SimulatorSocket ConnectSimulatorSocket(const std::filesystem::path& socket_path) {
  // O_PATH opens a link itself rather than failing, so that it can be named.
  UniqueFd file(::open(socket_path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return Ended(errno == ENOENT ? Result::NotListening : Result::Unreachable, errno);
  struct stat entry {};
  if (::fstat(file.get(), &entry) != 0) return Ended(Result::Unreachable, errno);
  // The folder is shared like /tmp: a link under the scanner's name leads to
  // whatever simulator its maker chose, another serial's included.
  if (S_ISLNK(entry.st_mode)) {
    SimulatorSocket reached = Ended(Result::Link);
    reached.account = entry.st_uid;
    reached.name = LinkTarget(file.get());
    return reached;
  }
  if (!S_ISSOCK(entry.st_mode)) return Ended(Result::NotListening);
  // Anyone may make a socket under a name in the shared folder before root's
  // simulator does: the device is only what root or this account serves.
  if (!sim::IsTrustedServer(entry.st_uid)) {
    SimulatorSocket reached = Ended(Result::OtherAccount);
    reached.account = entry.st_uid;
    return reached;
  }
  if (OpenedHook()) OpenedHook()(socket_path);

  // The descriptor's name under /proc leads to the socket opened above,
  // whatever stands under its own name now.
  const std::string through = "/proc/self/fd/" + std::to_string(file.get());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, through.c_str(), through.size() + 1);
  UniqueFd connected(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connected.valid()) return Ended(Result::Unreachable, errno);
  int result;
  do {
    result = ::connect(connected.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Ended(errno == ECONNREFUSED ? Result::NotListening : Result::Unreachable, errno);

  const std::optional<uid_t> server = sim::ServerAccount(connected.get());
  if (!server) return Ended(Result::UnknownServer);
  if (!sim::IsTrustedServer(*server)) {
    SimulatorSocket reached = Ended(Result::OtherAccount);
    reached.account = *server;
    return reached;
  }
  // A second (hard) name of another simulator's socket reaches a simulator
  // that listens under its own name: another serial's, or the same serial's
  // under another root.
  if (const std::filesystem::path listens_as = ListeningName(connected.get());
      listens_as.lexically_normal() != socket_path.lexically_normal()) {
    SimulatorSocket reached = Ended(Result::OtherName);
    reached.name = listens_as;
    return reached;
  }
  SimulatorSocket reached = Ended(Result::Connected);
  reached.fd = std::move(connected);
  return reached;
}

}  // namespace pw::platform::stillimage
