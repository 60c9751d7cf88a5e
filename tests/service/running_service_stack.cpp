// The running-service stack: simulator daemon, installed device, private bus, the copy as a service, a client's batch.
#include "running_service_stack.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <sdbus-c++/sdbus-c++.h>

#include "bus_name.h"
#include "device_notifications.h"
#include "hal/coclasses.h"
#include "hal/inproc/module_interfaces.h"
#include "hal_session.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/sync/wait.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "private_bus.h"
#include "private_bus_copy.h"
#include "simscanner/control.h"
#include "vbuffer_registration.h"

namespace pw::testing {

namespace fs = std::filesystem;

namespace {

// The in-process HAL registers itself as set-up registers it.
bool RegisterInProcessHal(const std::string& path) {
  // False when the library has no DllRegisterServer export or that export returns a failure code.
  dylib::Library library = dylib::Library::Open(path);
  auto registrar = library.Function<com::DllRegisterServerFunction>(com::kDllRegisterServerName);
  return registrar != nullptr && com::SUCCEEDED(registrar());
}

// Every step of Install and StartService goes through this, so a failed step throws
// std::runtime_error naming that step.
void Require(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what);
}

// "ended with N" or "did not end", of a process waited for.
std::string Ending(const std::optional<int>& status) {
  // An empty status means Wait gave up at its deadline.
  return status ? "ended with " + std::to_string(*status) : std::string("did not end");
}

}  // namespace

void RunningServiceStack::Install() {
  // The daemon goes first, and the install runs only once the daemon's control socket exists under
  // $PW5150_ROOT/objects/simscanner.
  simulator_ = ChildProcess::Spawn(BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", kSerial});
  const fs::path socket =
      fs::path(std::getenv("PW5150_ROOT")) / "objects" / "simscanner" / (std::string(kSerial) + ".sock");
  Require(WaitUntil([&] { return fs::exists(socket); }, kDeadline), "pw5150-simd did not start");
  auto install = ChildProcess::Spawn(BuildOutput("tools/devinstall/pw5150-devinstall"),
                                     {"install", "--simulator", "--serial", kSerial, "--twain-ds", PW5150DS_LIBRARY,
                                      "--twain64", PW5150DS_LIBRARY});
  const std::optional<int> installed = install.Wait(kDeadline);
  Require(installed == 0, "pw5150-devinstall install " + Ending(installed));
  registry::Key key;
  // Instance 0000's symbolic name is the device path, and StartService derives the device-online
  // event's name from it.
  Require(key.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000"), registry::KEY_READ) ==
                  win::ERROR_SUCCESS &&
              key.GetString(stillimage::kSymbolicNameValue, device_path_) == win::ERROR_SUCCESS,
          "the install wrote no device path");

  Require(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER), "the buffer classes did not register");
  Require(RegisterInProcessHal(PW5150IP_LIBRARY), "the in-process HAL did not register");
  // Fills copy_, the program StartService spawns, and bus_; the activator installed next lets COM
  // activate the copy through this bus.
  hal::testing::StartPrivateBus(PW_LLD_FOLDER, copy_, bus_, "-Service");
  hal::bus::InstallLocalServerActivator();
}

void RunningServiceStack::Remove() {
  // Undoes Install and StartService in reverse order. Each reset does nothing when the member is
  // already empty, so both the fixture's TearDown and the destructor can run this.
  com::SetLocalServerActivator({});
  service_.reset();
  bus_.reset();
  simulator_.reset();
  online_ = {};
}

bool RunningServiceStack::StartService() {
  service_ = ChildProcess::Spawn(copy_, {});
  const std::u16string name = hal::service::DeviceOnlineEventName(*platform::Utf8ToUtf16(device_path_));
  Require(!name.empty(), "the device has no online event name");
  // Opening the event is retried until it succeeds, because the copy makes the event only some
  // time after it starts.
  Require(WaitUntil([&] {
            online_ = platform::sync::NamedEvent::Open(name, platform::sync::Access::Synchronize);
            return online_.IsValid();
          }, kDeadline),
          "the service made no device-online event");
  // Waits until the bus name is owned by this very process, not just by any copy.
  Require(WaitUntil([&] { return CopyOnBus() == service_->pid(); }, kDeadline), "the service is not on the bus");
  // A zero timeout only samples the event: if it is set, the copy found the device when it
  // started.
  return platform::sync::WaitForSingleObject(online_, 0) == win::WAIT_OBJECT_0;
}

pid_t RunningServiceStack::CopyOnBus() {
  // Makes a new connection on each call and asks the bus driver which process owns the first
  // scanner coclass's name.
  auto connection = sdbus::createSessionBusConnectionWithAddress(hal::service::PrivateBusAddress());
  auto driver = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  std::uint32_t pid = 0;
  try {
    driver->callMethod("GetConnectionUnixProcessID")
        .onInterface("org.freedesktop.DBus")
        .withArguments(hal::bus::BusNameOf(hal::kScannerCoclasses[0]))
        .storeResultsTo(pid);
  } catch (const sdbus::Error&) {
    return -1;  // no owner
  }
  return static_cast<pid_t>(pid);
}

std::optional<int> RunningServiceStack::StopService() {
  // Returns no status when the copy was never started or the signal could not be sent; otherwise
  // returns Wait's result, which is empty if the copy did not exit within kDeadline.
  if (!service_ || !service_->Signal(SIGTERM)) return std::nullopt;
  return service_->Wait(kDeadline);
}

void RunningServiceStack::SendToSimulator(const std::string& command) {
  // The daemon's own program, run in --send mode, delivers the command; a non-zero exit, or no
  // exit in time, throws.
  auto send = ChildProcess::Spawn(BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", kSerial, "--send", command});
  const std::optional<int> sent = send.Wait(kDeadline);
  Require(sent == 0, "pw5150-simd --send \"" + command + "\" " + Ending(sent));
}

std::string RunningServiceStack::SimulatorStatus() {
  // Unlike SendToSimulator, this talks to the control socket from this process and returns the
  // daemon's reply text.
  return simscanner::SendControlCommand(simscanner::ControlSocketPath(kSerial), "status");
}

bool RunningServiceStack::WaitOnline(bool set) {
  return WaitUntil([&] {
    // Compares the event's state with `set`, so the same poll can wait for the event to be set or
    // to be cleared.
    return (platform::sync::WaitForSingleObject(online_, 0) == win::WAIT_OBJECT_0) == set;
  }, kDeadline);
}

scan::BatchResult RunningServiceStack::ScanThroughService(std::vector<scan::ScannedPage>& pages,
                                                          const scan::ReadProgress& progress) {
  scan::BatchResult result;
  com::ComPtr<hal::IKELHAL> hal;
  // A failure to create the HAL comes back in result.failure, not as an exception.
  if (com::FAILED(hal.CreateInstance(hal::kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER))) {
    result.failure = "the in-process HAL cannot be created";
    return result;
  }
  return scan::ScanBatchThroughHal(*hal, hal::kScannerCoclasses[0], {scan::ColorMode::Gray, 300},
                                   [&](scan::ScannedPage&& page) {
                                     // Each page is moved into the caller's vector as it arrives.
                                     pages.push_back(std::move(page));
                                     return std::string();
                                   },
                                   progress);
}

}  // namespace pw::testing
