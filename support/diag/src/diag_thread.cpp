// The diagnostic thread: publishes the diagnostic sink as this module's log object.
#include "support/diag/diag_thread.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "diag_sink.h"
#include "platform/sync/named_event.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"
#include "support/log/log_holder.h"
#include "support/util/wait_with_messages.h"

namespace pw::support {
namespace {

constexpr std::uint32_t kStopWaitMs = 10000;

// One run of the diagnostic thread. The thread owns a share of it, so a thread
// that outlives StopDiagThread's wait still finds everything it uses.
struct DiagRun {
  std::string company;
  std::string product;
  platform::sync::NamedEvent stop;
  platform::sync::NamedEvent started;
  platform::sync::NamedEvent ended;
  std::shared_ptr<LumDiagSink> sink;  // guarded by the module lock
};

struct DiagModule {
  // Guards publishing and destroying the sink and the change handler.
  std::mutex lock;
  // Serialises StartDiagThread and StopDiagThread.
  std::recursive_mutex control;
  std::shared_ptr<DiagRun> run;  // set while the "thread handle" is
  std::thread thread;
};

DiagModule& Module() {
  static DiagModule module;
  return module;
}

platform::sync::NamedEvent UnnamedEvent() {
  return platform::sync::NamedEvent::Create(std::u16string_view(), platform::sync::EventOptions{});
}

// The change event of the configuration: refresh while this run is the running one.
std::int32_t OnDiagConfigChanged(const std::weak_ptr<DiagRun>& weak_run) {
  try {
    const std::shared_ptr<DiagRun> run = weak_run.lock();
    if (!run) return 0;
    DiagModule& module = Module();
    std::lock_guard lock(module.lock);
    if (run->sink) run->sink->RefreshDiagConfig();
  } catch (...) {
    // The server's thread must not see our failures.
  }
  return 0;
}

void DiagThreadProc(const std::shared_ptr<DiagRun>& run) {
  DiagModule& module = Module();
  std::shared_ptr<LumDiagSink> sink;
  {
    std::lock_guard lock(module.lock);
    try {
      sink = std::make_shared<LumDiagSink>(run->company, run->product);
      sink->Connect([weak_run = std::weak_ptr<DiagRun>(run)] { return OnDiagConfigChanged(weak_run); });
      if (sink->HasServer()) {
        run->sink = sink;
        ModuleLogHolder().Set(sink);
      }
    } catch (...) {
      // Logging stays off, as without a server.
    }
  }
  const bool has_server = run->sink != nullptr;
  run->started.Set();
  if (has_server) WaitWithMessages(run->stop, win::INFINITE);
  {
    std::lock_guard lock(module.lock);
    // Only our own sink: a late thread must not unpublish its successor's.
    ModuleLogHolder().ResetIf(sink.get());
    run->sink.reset();
  }
  try {
    // Outside the module lock: a change handler that waits for it must finish first.
    if (sink) sink->Disconnect();
  } catch (...) {
  }
  // Lines being written, traced calls still running, keep the sink until they end.
  sink.reset();
  run->ended.Set();
}

}  // namespace

void StartDiagThread(const char* company, const char* product) {
  DiagModule& module = Module();
  std::lock_guard control(module.control);
  if (module.run) return;
  auto run = std::make_shared<DiagRun>();
  run->company = company != nullptr ? company : "";
  run->product = product != nullptr ? product : "";
  run->stop = UnnamedEvent();
  run->started = UnnamedEvent();
  run->ended = UnnamedEvent();
  if (!run->stop || !run->started || !run->ended) return;
  try {
    module.thread = std::thread(DiagThreadProc, run);
  } catch (...) {
    return;
  }
  module.run = run;
  WaitWithMessages(run->started, win::INFINITE);
}

void StartDiagThread() { StartDiagThread("Lumora", "PW5150"); }

namespace {

template <typename Wait>
void StopWith(Wait wait) {
  DiagModule& module = Module();
  std::lock_guard control(module.control);
  if (!module.run) return;
  const std::shared_ptr<DiagRun> run = std::move(module.run);
  run->stop.Set();
  if (module.thread.joinable()) {
    if (wait(run->ended, kStopWaitMs) == win::WAIT_OBJECT_0) {
      module.thread.join();
    } else {
      // Perhaps inside a call to the server or the emitter, holding a lock:
      // left to end by itself; it owns its share of everything it touches.
      module.thread.detach();
    }
  }
}

}  // namespace

void StopDiagThread() {
  StopWith([](const auto& event, std::uint32_t ms) { return WaitWithMessages(event, ms); });
}

void StopDiagThreadAtDetach() {
  StopWith([](const auto& event, std::uint32_t ms) { return platform::sync::WaitForSingleObject(event, ms); });
}

}  // namespace pw::support
