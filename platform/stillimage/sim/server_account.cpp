// Whose simulator answers on a socket: read from the connection, and named when a client refuses it.
#include "server_account.h"

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/sim_server_account.h"
#include "platform/stillimage/sim_wire.h"
#include "wire_connection.h"

namespace pw::platform::stillimage::sim {

// SO_PEERCRED reports the peer's credentials as the kernel recorded them when the socket was
// connected.
std::optional<uid_t> ServerAccount(int connected_socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // A short size means the credentials were not filled, so that case is treated as unreadable.
  if (::getsockopt(connected_socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
    return std::nullopt;
  }
  return peer.uid;
}

// Accepts root and this process's effective uid. For example, a client running as 1000 accepts 0
// and 1000 and rejects 1001.
bool IsTrustedServer(uid_t server) { return server == 0 || server == ::geteuid(); }

namespace {

// "uid 1001, alice"; the number alone when the account has no name here.
std::string AccountText(uid_t uid) {
  std::string text = "uid " + std::to_string(uid);
  passwd entry{};
  passwd* found = nullptr;
  // When the account has no entry, or its entry does not fit the 16384 bytes, the text keeps the
  // number alone.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    text += std::string(", ") + found->pw_name;
  }
  return text;
}

}  // namespace

}  // namespace pw::platform::stillimage::sim

namespace pw::platform::stillimage {

// Returns empty unless the path names an installed simulated scanner and connecting to its socket
// was refused with a recorded reason. Otherwise it returns a message naming the socket, who made
// or serves it, and how to clear it.
std::string DescribeForeignSimulator(std::string_view path) {
  DeviceInterface device;
  if (!FindDeviceInterface(path, device) || device.backend != Backend::Simulator) return {};
  const std::filesystem::path socket = wire::SocketPath(device.address.serial);
  sim::WireConnection connection;
  // The return value is not used. Only what the connection recorded about a refusal matters here.
  connection.Connect(socket);
  const std::string& serial = device.address.serial;
  if (const auto& name = connection.refused_name()) {
    // The owner is described as root, this account, or another account with its uid and name.
    const std::string maker = name->owner == 0          ? std::string("root")
                              : name->owner == ::geteuid() ? std::string("this account")
                                                           : "another account (" + sim::AccountText(name->owner) + ")";
    return "the simulated scanner " + serial + "'s socket " + socket.string() +
           (name->is_link ? " is a link to " + name->target.string() + ", made by " + maker
                          : " is answered by a simulator listening as " + name->target.string() +
                                " (the name is a second name of another simulator's socket)") +
           ": a client follows no link and takes no other scanner's simulator for this one; " +
           (name->owner == ::geteuid() || ::geteuid() == 0 ? "remove it" : "root removes it") +
           ", and root starts the scanner's (sudo pw5150-simd --serial " + serial + ")";
  }
  // With no refused name and no refused server recorded, there is nothing to explain, so the
  // caller keeps its own message.
  const std::optional<uid_t> server = connection.refused_server();
  if (!server) return {};
  return "the simulated scanner " + serial + " is served by another account (" + sim::AccountText(*server) +
         ") on " + socket.string() + ": a client uses only root's simulator or its own account's; that account " +
         "stops its pw5150-simd (or root removes " + socket.string() + "), and root starts the scanner's " +
         "(sudo pw5150-simd --serial " + serial + ")";
}

}  // namespace pw::platform::stillimage
