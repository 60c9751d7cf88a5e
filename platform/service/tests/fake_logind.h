// A small logind for tests: the Manager, seat0 and session objects under org.freedesktop.login1 on a test bus.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/unique_fd.h"

namespace pw::platform::service::testing {

class FakeLogind {
 public:
  // Serves `sessions` (id → remote) with `active` on seat0's console, then
  // takes the name org.freedesktop.login1 on the bus at `address`.
  FakeLogind(const std::string& address, const std::map<std::string, bool>& sessions, const std::string& active);
  ~FakeLogind();
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  void PrepareForSleep(bool going_to_sleep);
  void AddSession(const std::string& id, bool remote);
  void RemoveSession(const std::string& id);
  // Empty: no session on the console.
  void SetActive(const std::string& id);
  void Lock(const std::string& id);
  void Unlock(const std::string& id);

  static std::string SessionPath(const std::string& id) { return "/org/freedesktop/login1/session/" + id; }

 private:
  struct Session {
    bool remote = false;
    std::unique_ptr<sdbus::IObject> object;
  };

  // Runs `work` on the fake's own bus thread and waits for it: the bus
  // library wants one thread per connection.
  void Do(std::function<void()> work);
  void Run();
  void Serve();
  void RunQueued();
  void AddSessionObject(const std::string& id, bool remote);

  std::unique_ptr<sdbus::IConnection> connection_;
  UniqueFd wake_;
  std::unique_ptr<sdbus::IObject> manager_;
  std::unique_ptr<sdbus::IObject> seat_;
  std::map<std::string, Session> sessions_;
  std::string active_;
  std::mutex queue_lock_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pw::platform::service::testing
