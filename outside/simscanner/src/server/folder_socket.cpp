// Binding a socket through the folder's descriptor.
#include "server/folder_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace pw::simscanner {

platform::UniqueFd ListenInFolder(int folder, const std::string& name, mode_t umask, int backlog) {
  // bind() takes only a path: the folder's descriptor under /proc names the
  // folder that was opened and checked, whatever now stands under its path.
  const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return {};
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return {};
  const mode_t old_mask = ::umask(umask);
  const bool bound = ::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  const int bind_error = errno;
  ::umask(old_mask);
  if (!bound) {
    errno = bind_error;
    return {};
  }
  if (::listen(listener.get(), backlog) != 0) return {};
  return listener;
}

}  // namespace pw::simscanner
