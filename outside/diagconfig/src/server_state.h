// The state behind a server connection: the loaded configuration, the handlers and the file watcher.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "diagconfig/diag_config.h"
#include "platform/unique_fd.h"

namespace pw::diagconfig {

class ServerState : public std::enable_shared_from_this<ServerState> {
 public:
  explicit ServerState(DiagConfig config) : config_(std::move(config)) {}

  void SetCompany(const std::string& company);
  void SetProduct(const std::string& product);
  std::uint32_t Level(const std::string& feature);
  std::vector<std::string> Features(const std::string& product);
  std::string EmitterPath();

  std::uint32_t Advise(std::function<std::int32_t()> handler);
  void Unadvise(std::uint32_t cookie);
  // Ends the watcher; called when the connection goes.
  void Stop();

 private:
  struct Handler {
    std::function<std::int32_t()> call;
    int running = 0;
    bool removed = false;
  };

  bool StartWatcher();  // under handlers_mutex_
  void Watch();
  void Reload();
  void Dispatch();

  std::mutex config_mutex_;
  DiagConfig config_;
  std::string company_;
  std::string product_;

  std::mutex handlers_mutex_;
  std::condition_variable handlers_idle_;
  std::map<std::uint32_t, Handler> handlers_;
  std::uint32_t next_cookie_ = 1;

  platform::UniqueFd inotify_;
  platform::UniqueFd wake_;
  std::thread watcher_;
};

}  // namespace pw::diagconfig
