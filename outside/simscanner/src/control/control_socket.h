// The daemon's control socket: one text command per line, one reply line each.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/unique_fd.h"

namespace pw::simscanner {

using platform::UniqueFd;

class SimServer;

class ControlSocket {
 public:
  // Listens on the server's ControlSocketPath (owner-only access: whoever controls
  // the device may unplug it). `on_quit` runs when a client sends "quit". Throws
  // std::runtime_error on failure (FolderRefused for another account's folder).
  ControlSocket(SimServer& server, std::function<void()> on_quit);
  ~ControlSocket();
  ControlSocket(const ControlSocket&) = delete;
  ControlSocket& operator=(const ControlSocket&) = delete;

 private:
  void AcceptLoop();
  void Serve(int fd);

  SimServer& server_;
  std::filesystem::path path_;
  UniqueFd folder_;
  std::function<void()> on_quit_;
  UniqueFd listener_;
  UniqueFd stop_;
  std::thread thread_;
};

}  // namespace pw::simscanner
