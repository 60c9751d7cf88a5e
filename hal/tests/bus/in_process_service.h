// A HAL service on a private bus inside the calling process (its own service thread), for benchmarks and tests that script the fake LLD.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "hal/coclasses.h"
#include "hal_bus_server.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "platform/sync/message_queue.h"
#include "private_bus.h"
#include "service_module.h"
#include "testing/private_dbus_daemon.h"

namespace pw::hal::testing {

class InProcessService {
 public:
  // Starts a private dbus-daemon under $PW5150_ROOT and serves copy 0's coclass
  // for `symbolic_name` on a thread of this process, within `limits`. The class gets its
  // LocalServer32 key, so local-server activation reaches it.
  explicit InProcessService(const std::u16string& symbolic_name, service::CallLimits limits = {}) {
    const auto config = service::WritePrivateBusConfig();
    setenv("PW5150_BUS_ADDRESS", service::PrivateBusAddress().c_str(), 1);
    daemon_.emplace(pw::testing::PrivateDbusDaemon::FromConfig(config));
    registry::Key key;
    key.Create(registry::HKEY_CLASSES_ROOT,
               u"CLSID\\" + com::FormatGuidU16(kScannerCoclasses[0]) + u"\\LocalServer32");
    key.SetString(u"", u"/in-process");
    std::promise<bool> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, symbolic_name, limits, &started] {
      com::CoInitialize(nullptr);
      service::InstanceConfiguration configuration;
      configuration.symbolic_name = symbolic_name;
      service::CKELHALServiceModuleT module(configuration);
      service::HalBusServer server(module, platform::sync::ThreadMessageQueue::Current(), limits);
      started.set_value(server.Start(kScannerCoclasses[0], {}));
      while (!stop_) {
        platform::sync::MsgWaitForMultipleObjects({}, false, 50);
        platform::sync::DispatchThreadMessages();
        instances_ = server.InstanceCount();
      }
      server.Stop();
      com::CoUninitialize();
    });
    started_ = ready.get();
  }
  ~InProcessService() {
    stop_ = true;
    thread_.join();
  }
  InProcessService(const InProcessService&) = delete;
  InProcessService& operator=(const InProcessService&) = delete;

  bool started() const { return started_; }
  // The client instances the service holds, as of its thread's last turn (at most 50 ms ago).
  std::size_t Instances() const { return instances_; }

 private:
  std::optional<pw::testing::PrivateDbusDaemon> daemon_;  // first: it goes after the service thread
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> instances_{0};
  bool started_ = false;
  std::thread thread_;
};

}  // namespace pw::hal::testing
