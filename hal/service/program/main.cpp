// PW5150HS: the HAL service program; each device's copy registers itself or serves its coclass on the bus.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "device_notifications.h"
#include "hal_bus_server.h"
#include "instance_configuration.h"
#include "message_loop.h"
#include "platform/com/activation.h"
#include "platform/log/event_log.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "registrar.h"
#include "service_module.h"
#include "stop_signals.h"
#include "support/diag/diag_thread.h"

namespace pw::hal::service {

namespace {

int Register(Switch which, const InstanceConfiguration& configuration, const std::u16string& program) {
  const auto& copy = configuration.copy;
  const Scope scope = which == Switch::RegServerPerUser || which == Switch::UnregServerPerUser ? Scope::PerUser : Scope::Machine;
  com::HRESULT hr = com::S_OK;
  switch (which) {
    case Switch::UnregServer:
    case Switch::UnregServerPerUser:
      hr = UnregisterServer(copy, scope);
      if (com::SUCCEEDED(hr)) hr = UnregisterAppId(copy, scope);
      break;
    case Switch::RegServer:
    case Switch::RegServerPerUser:
    case Switch::Service:
      hr = RegisterAppId(copy, scope, which == Switch::Service, program);
      if (com::SUCCEEDED(hr)) hr = RegisterServer(copy, scope, program);
      break;
    case Switch::None:
      break;
  }
  return hr;
}

// Serves the copy's coclass until the loop ends; the exit code.
int Serve(InstanceConfiguration configuration) {
  registry::Key appid;
  const auto error = appid.Open(registry::HKEY_CLASSES_ROOT, u"AppID\\" + configuration.copy.appid_text, registry::KEY_READ);
  if (error != win::ERROR_SUCCESS) return static_cast<int>(error);
  std::u16string local_service;
  const bool service_mode = appid.GetString(u"LocalService", local_service) == win::ERROR_SUCCESS;
  const platform::EventSource events(platform::Utf16ToUtf8(configuration.copy.base_name).value_or("PW5150HS"));

  com::CoInitialize(nullptr);
  CKELHALServiceModuleT module(std::move(configuration));
  const auto stop = platform::sync::NamedEvent::Create(std::u16string_view(), platform::sync::EventOptions{
                                                                                  platform::sync::ResetMode::Auto});
  // The stop control: every scanner object hears code 0, then the loop ends.
  const StopSignals signals([&module, &stop] {
    module.NotifyAllLLDs(0);
    stop.Set();
  });
  HalBusServer server(module, platform::sync::ThreadMessageQueue::Current());
  if (!server.Start(module.Configuration().copy.clsid, [&stop] { stop.Set(); })) {
    events.Report(platform::EventType::Error, "The bus cannot be reached or the copy's name is taken");
    std::fputs("PW5150HS: the bus cannot be reached or the copy's name is taken\n", stderr);
    com::CoUninitialize();
    return static_cast<int>(com::E_FAIL);
  }
  events.Report(platform::EventType::Information, "Service started/resumed");
  // As a service the copy watches its device and polls its buttons; a plain
  // local server does neither.
  platform::sync::NamedEvent online;
  std::unique_ptr<CKELHALScanner> own;
  if (service_mode) {
    const auto& config = module.Configuration();
    const bool no_poll = NoButtonPoll();
    online = CreateDeviceOnlineEvent(config.symbolic_name);
    const bool present = IsOnLine(config.symbolic_name);
    if (present && online.IsValid()) online.Set();
    if (!no_poll) {
      own = std::make_unique<CKELHALScanner>(&module, config.symbolic_name, std::u16string(kLldFileName),
                                             config.firmware_updater, true);
      module.SetOwnScanner(own.get());
      if (present) own->SessionStateChanged(kDeviceArrival);
    }
  }
  RunMessageLoop(module, server, stop, !service_mode);
  server.Stop();
  if (own != nullptr) {
    own->SessionStateChanged(0);
    module.SetOwnScanner(nullptr);
    own.reset();
  }
  com::CoUninitialize();
  return 0;
}

}  // namespace

int ProgramMain(const std::vector<std::string>& arguments) {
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
    exit_code = which == Switch::None ? Serve(std::move(configuration)) : Register(which, configuration, program);
  }
  support::StopDiagThread();
  com::CoUninitialize();
  return exit_code;
}

}  // namespace pw::hal::service

int main(int argc, char** argv) {
  return pw::hal::service::ProgramMain(std::vector<std::string>(argv + 1, argv + argc));
}
