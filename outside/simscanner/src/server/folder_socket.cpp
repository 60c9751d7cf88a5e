// Binding a socket through the folder's descriptor, and clearing only our own entry from its way.
#include "server/folder_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "folders/sim_folder.h"

namespace pw::simscanner {

namespace {

std::string AccountOf(uid_t uid) {
  // uid 0 is named as root; any other foreign account is named by its number.
  return uid == 0 ? std::string("root") : "another account (uid " + std::to_string(uid) + ")";
}

}  // namespace

platform::UniqueFd ListenInFolder(int folder, const std::filesystem::path& path, mode_t umask, int backlog) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for its closing zero, so a path exactly as long as sun_path is refused.
  if (path.native().size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return {};
  }
  // The + 1 copies the closing zero as well.
  std::memcpy(addr.sun_path, path.c_str(), path.native().size() + 1);
  platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return {};
  // umask is process-wide. It is set only around bind, where the socket file takes its mode; with
  // 0111 that mode is 0666.
  const mode_t old_mask = ::umask(umask);
  const bool bound = ::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  // errno is kept before umask runs, so restoring the mask cannot disturb the error that is
  // reported.
  const int bind_error = errno;
  ::umask(old_mask);
  if (!bound) {
    errno = bind_error;
    return {};
  }
  // The name was cleared of our own entries and no other account makes one
  // of ours: a socket of ours under it in the opened folder is the one just bound.
  struct stat made {};
  // The check looks through the folder's descriptor without following links: the name must hold a
  // socket owned by this effective uid.
  if (::fstatat(folder, path.filename().c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(made.st_mode) ||
      made.st_uid != ::geteuid()) {
    throw FolderRefused("refusing " + path.parent_path().string() +
                        ": the folder was replaced while the socket was made in it; start the simulator again");
  }
  // listen runs only after the check, so no client connects to a socket that has not been
  // confirmed.
  if (::listen(listener.get(), backlog) != 0) return {};
  return listener;
}

std::optional<EntryOwner> OwnerOfEntry(int folder, const std::string& name) {
  struct stat info {};
  // Not following links means a link reports its own owner and is flagged, not its target.
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return EntryOwner{info.st_uid, S_ISLNK(info.st_mode)};
}

void ClearOwnEntry(int folder, const std::string& name, const std::filesystem::path& shown) {
  const std::optional<EntryOwner> owner = OwnerOfEntry(folder, name);
  // With nothing under the name, there is nothing to clear.
  if (!owner) return;
  if (owner->uid != ::geteuid()) {
    // Whoever made it may have put it there to be followed or removed by us.
    throw FolderRefused(DescribeEntryInTheWay(folder, name, shown));
  }
  ::unlinkat(folder, name.c_str(), 0);
}

std::string DescribeEntryInTheWay(int folder, const std::string& name, const std::filesystem::path& shown) {
  const std::optional<EntryOwner> owner = OwnerOfEntry(folder, name);
  // The entry that made the bind fail has disappeared since.
  if (!owner) return shown.string() + " was taken and is gone again; start the simulator once more";
  const std::string what = owner->is_link ? "a link" : "an entry";
  if (owner->uid == ::geteuid()) {
    return "refusing " + shown.string() + ": " + what + " of this account is in the way; remove it";
  }
  return "refusing " + shown.string() + ": " + AccountOf(owner->uid) + " made it (" + what +
         ", not this account's); " +
         (owner->uid == 0 ? std::string("root removes it") : std::string("remove it")) +
         ", and the simulator makes it anew";
}

void RequireSocketPathFits(const std::filesystem::path& path) {
  constexpr std::size_t kRoom = sizeof(sockaddr_un{}.sun_path);
  // Strictly less, leaving room for the closing zero: a path of kRoom - 1 bytes fits.
  if (path.native().size() < kRoom) return;
  throw std::runtime_error("the socket path " + path.string() + " has " + std::to_string(path.native().size()) +
                           " bytes, more than the " + std::to_string(kRoom - 1) +
                           " a Unix socket's address holds (sun_path: " + std::to_string(kRoom) +
                           " bytes with the closing zero); choose a shorter PW5150_ROOT");
}

std::string DescribeLinkToSocket(const std::filesystem::path& path, const std::filesystem::path& target, uid_t maker) {
  const std::string made = maker == ::geteuid() ? std::string("this account") : AccountOf(maker);
  return "refusing " + path.string() + ": it is a link to " +
         (target.empty() ? std::string("somewhere") : target.string()) + ", made by " + made +
         ", not a daemon's own socket, and a command follows no link; " +
         (maker == ::geteuid() || ::geteuid() == 0 ? std::string("remove it") : std::string("root removes it")) +
         ", and the daemon of that serial makes its socket anew when it starts";
}

}  // namespace pw::simscanner
