// Finding out, before Qt starts, whether the sheet can be shown: Qt aborts a program whose display it cannot reach.
#include "display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace pw::propsheet {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The platforms Qt 5 tries, in its order: those QT_QPA_PLATFORM lists (each
// up to its options), else Wayland first in a Wayland session, then X, its
// built-in default.
std::vector<std::string> PlatformsQtTries() {
  std::vector<std::string> platforms;
  const std::string chosen = Environment("QT_QPA_PLATFORM");
  if (chosen.empty()) {
    if (Environment("XDG_SESSION_TYPE") == "wayland") platforms.emplace_back("wayland");
    platforms.emplace_back("xcb");
    return platforms;
  }
  std::string_view rest = chosen;
  while (!rest.empty()) {
    const std::string_view entry = rest.substr(0, rest.find(';'));
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
    const std::string name = Lowered(std::string(entry.substr(0, entry.find(':'))));
    if (!name.empty()) platforms.push_back(name);
  }
  return platforms;
}

// Why the X display DISPLAY names cannot be reached; empty when it answers.
// The X library itself tries, so that every form of the name and the
// server's access control count as they will for Qt.
std::string XProblem() {
  const std::string name = Environment("DISPLAY");
  if (name.empty()) return "DISPLAY is unset";
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(name.c_str(), nullptr),
                                                                                 &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) == 0) return {};
  return "cannot reach the X display '" + name + "' that DISPLAY names";
}

// Why no Wayland compositor can be reached; empty when one listens. The
// socket is found as the Wayland client library finds it.
std::string WaylandProblem() {
  // A compositor that started this program handed it a connection.
  if (!Environment("WAYLAND_SOCKET").empty()) return {};
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty()) return "cannot reach the Wayland display '" + name + "': XDG_RUNTIME_DIR is unset";
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return "the Wayland socket " + path + " has too long a name";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const platform::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (probe && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return {};
  return "cannot reach the Wayland display '" + name + "': no compositor listens on " + path;
}

}  // namespace

std::string MissingDisplay() {
  std::string problems;
  for (const std::string& platform : PlatformsQtTries()) {
    // Other platforms (offscreen, vnc, linuxfb ...) need no display server.
    std::string problem;
    if (platform == "xcb") problem = XProblem();
    else if (platform.starts_with("wayland")) problem = WaylandProblem();
    if (problem.empty()) return {};
    problems += (problems.empty() ? "" : "; ") + problem;
  }
  if (problems.empty()) return {};
  return "no display to show the sheet on (" + problems +
         "): run it in a desktop session, under xvfb-run -a (which makes a display), or with --screenshot FILE "
         "(which draws the sheet into a file and needs no display)";
}

void DrawWithoutDisplayIfNeeded() {
  if (!MissingDisplay().empty()) ::setenv("QT_QPA_PLATFORM", kDrawingPlatform, 1);
}

}  // namespace pw::propsheet
