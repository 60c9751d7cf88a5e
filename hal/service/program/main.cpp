// PW5150HS: the HAL service program; each device's copy registers itself or serves its coclass on the bus.
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "bus_files.h"
#include "command_line.h"
#include "device_notifications.h"
#include "hal_bus_server.h"
#include "instance_configuration.h"
#include "message_loop.h"
#include "platform/com/activation.h"
#include "platform/log/event_log.h"
#include "platform/service/device_watcher.h"
#include "platform/service/logind_relay.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "registrar.h"
#include "service_controls.h"
#include "service_module.h"
#include "stop_signals.h"
#include "support/diag/diag_thread.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal::service {

namespace {

int Register(Switch which, const InstanceConfiguration& configuration, const std::u16string& program) {
  const auto& copy = configuration.copy;
  const Scope scope = which == Switch::RegServerPerUser || which == Switch::UnregServerPerUser ? Scope::PerUser : Scope::Machine;
  switch (which) {
    case Switch::UnregServer:
    case Switch::UnregServerPerUser:
      return UnregisterCopy(copy, scope);
    case Switch::RegServer:
    case Switch::RegServerPerUser:
    case Switch::Service:
      return RegisterCopy(copy, scope, which == Switch::Service, program);
    case Switch::None:
      break;
  }
  return com::S_OK;
}

// Serves the copy's coclass until the loop ends; the exit code. A copy the
// bus started itself serves as a plain local server, whatever its AppID says.
int Serve(InstanceConfiguration configuration, bool started_by_bus) {
  registry::Key appid;
  const auto error = appid.Open(registry::HKEY_CLASSES_ROOT, u"AppID\\" + configuration.copy.appid_text, registry::KEY_READ);
  if (error != win::ERROR_SUCCESS) return static_cast<int>(error);
  std::u16string local_service;
  const bool service_mode =
      !started_by_bus && appid.GetString(u"LocalService", local_service) == win::ERROR_SUCCESS;
  const platform::EventSource events(platform::Utf16ToUtf8(configuration.copy.base_name).value_or("PW5150HS"));
  const auto log_text = [&events, service_mode](std::string_view text) {
    events.Report(platform::EventType::Information, text);
    if (!service_mode) std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
  };

  CKELHALServiceModuleT module(std::move(configuration));
  std::optional<support::CFuncTraceHolder> service_main;
  if (service_mode) {
    service_main.emplace(module, "CKELHALScannerServiceModule::ServiceMain");
    // The service manager hands the service main its name alone.
    if (*service_main) {
      (*service_main)->TraceMsg("DWORD dwArgc = 0x%08X, LPTSTR* lpszArgv = %s", 1u,
                                platform::Utf16ToUtf8(module.Configuration().copy.base_name).value_or("").c_str());
    }
  }
  const auto stop = platform::sync::NamedEvent::Create(std::u16string_view(), platform::sync::EventOptions{
                                                                                  platform::sync::ResetMode::Auto});
  ServiceControls controls(module, stop, log_text);
  // The sources of controls start here and stop before the clean-up, so that
  // no control meets a scanner object that is going away.
  std::optional<support::CFuncTraceHolder> register_handlers;
  if (service_mode) register_handlers.emplace(module, "CKELHALServiceModuleT::RegisterHandlers");
  std::optional<StopSignals> signals(std::in_place, controls.Handler());
  // A service also hears of its devices and of the system's power and
  // sessions. The device watcher takes its first look before the presence
  // check below, so a device that comes or goes in between is told either way.
  std::unique_ptr<platform::service::DeviceWatcher> devices;
  std::unique_ptr<platform::service::LogindRelay> sessions;
  if (service_mode) {
    devices = std::make_unique<platform::service::DeviceWatcher>(controls.Handler());
    std::string why;
    sessions = platform::service::LogindRelay::Start(controls.Handler(), why);
    // Without logind the service still serves; it only misses power and session news.
    if (sessions == nullptr) events.Report(platform::EventType::Warning, "Power and session events are not followed: " + why);
  }
  register_handlers.reset();
  controls.Status().Report(ServiceState::StartPending);

  const com::HRESULT initialized = com::CoInitialize(nullptr);
  if (com::FAILED(initialized)) {
    sessions.reset();
    devices.reset();
    signals.reset();
    return static_cast<int>(initialized);
  }
  // As a service the copy watches its device and polls its buttons; a plain
  // local server does neither. A device event waits until the own scanner
  // exists and the online event says what was found, so none is lost between.
  std::unique_ptr<CKELHALScanner> own;
  if (service_mode) {
    controls.Exclusive([&] {
      const auto& config = module.Configuration();
      const std::u16string symbolic_name = config.symbolic_name.Get();
      const bool no_poll = NoButtonPoll();
      auto online = CreateDeviceOnlineEvent(symbolic_name);
      const bool present = IsOnLine(symbolic_name, module);
      // The event may be older than this copy (the set-up makes it set, so that a
      // scan without a service finds its scanner): it says what this copy found.
      if (online.IsValid() && present) online.Set();
      if (online.IsValid() && !present) online.Reset();
      controls.SetDeviceOnlineEvent(std::move(online));
      if (no_poll) return;
      own = std::make_unique<CKELHALScanner>(&module, symbolic_name, std::u16string(kLldFileName),
                                             config.firmware_updater, true);
      module.SetOwnScanner(own.get());
      if (present) own->SessionStateChanged(kDeviceArrival);
    });
  }

  com::HRESULT exit_code = com::S_OK;
  HalBusServer server(module, platform::sync::ThreadMessageQueue::Current());
  // A copy whose bus went away can serve nobody; it ends, and ends as a
  // failure, so that a service manager does not take it for a stop it asked for.
  std::atomic<bool> bus_lost = false;
  if (server.Start(module.Configuration().copy.clsid, [&stop, &bus_lost] {
        bus_lost = true;
        stop.Set();
      })) {
    // Only a service tells of its start; a plain local server just serves.
    if (controls.Status().ReportRunning() && service_mode) log_text("Service started/resumed");
    controls.SetMainThread(platform::sync::ThreadMessageQueue::Current());
    RunMessageLoop(module, server, stop, !service_mode);
    server.Stop();
    if (bus_lost) {
      events.Report(platform::EventType::Error, "The connection to the bus was lost");
      exit_code = com::E_FAIL;
    }
  } else {
    events.Report(platform::EventType::Error, "The bus cannot be reached or the copy's name is taken");
    std::fputs("PW5150HS: the bus cannot be reached or the copy's name is taken\n", stderr);
    exit_code = com::E_FAIL;
  }
  controls.Status().SetExitCode(exit_code);
  if (com::SUCCEEDED(initialized)) com::CoUninitialize();

  // No control comes after this: the own scanner can go, and goes only once
  // its device thread has ended.
  sessions.reset();
  devices.reset();
  signals.reset();
  if (own != nullptr) {
    own->SessionStateChanged(0);
    module.SetOwnScanner(nullptr);
    own.reset();
  }
  controls.SetDeviceOnlineEvent(platform::sync::NamedEvent());
  controls.Status().Report(ServiceState::Stopped);
  return static_cast<int>(exit_code);
}

}  // namespace

int ProgramMain(const std::vector<std::string>& arguments) {
  // Answered before the copy's name is read: the program under its own name
  // is no copy, and help needs none.
  if (AsksForHelp(arguments)) {
    std::fputs(kProgramUsage, stdout);
    return 0;
  }
  // Before any thread starts, so that only the stop control's thread takes them.
  BlockStopSignals();
  InstanceConfiguration configuration;
  const std::u16string program = OwnModulePath();
  const int loaded = LoadInstanceConfiguration(program, configuration);
  support::StartDiagThread("Lumora", "PW5150HAL");
  com::CoInitialize(nullptr);
  int exit_code = -1;
  if (loaded == 0) {
    const Switch which = ParseCommandLine(arguments);
    exit_code = which == Switch::None ? Serve(std::move(configuration), HasSwitch(arguments, kStartedByBusSwitch))
                                      : Register(which, configuration, program);
  }
  support::StopDiagThread();
  com::CoUninitialize();
  return exit_code;
}

}  // namespace pw::hal::service

int main(int argc, char** argv) {
  return pw::hal::service::ProgramMain(std::vector<std::string>(argv + 1, argv + argc));
}
