// The HAL service's D-Bus objects: what runs on the bus thread and what on the service thread.
#include "hal_bus_server.h"

#include "bus_name.h"
#include "wire.h"
#include "hal/kelhal.h"
#include "platform/com/bstr.h"

namespace pw::hal::service {

namespace {

constexpr const char* kMethodCreate = "CreateInstance";

}  // namespace

HalBusServer::HalBusServer(CKELHALServiceModuleT& module, platform::sync::ThreadMessageQueue service_queue)
    : module_(module), service_queue_(std::move(service_queue)) {}

HalBusServer::~HalBusServer() { Stop(); }

bool HalBusServer::Start(const com::CLSID& clsid, std::function<void()> lost) {
  clsid_ = clsid;
  try {
    loop_ = std::make_unique<BusLoop>();
    loop_->Connection().requestName(bus::BusNameOf(clsid));
    class_object_ = sdbus::createObject(loop_->Connection(), bus::kClassObjectPath);
    class_object_->registerMethod(bus::kClassInterface, kMethodCreate, "s", "io",
                                  [this](sdbus::MethodCall call) { OnCreateInstance(std::move(call)); });
    class_object_->finishRegistration();
    bus_driver_ = sdbus::createProxy(loop_->Connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bus_driver_->uponSignal("NameOwnerChanged")
        .onInterface("org.freedesktop.DBus")
        .call([this](const std::string& name, const std::string& /*old_owner*/, const std::string& new_owner) {
          if (new_owner.empty() && !name.empty() && name[0] == ':') ReleaseObjectsOf(name);
        });
    bus_driver_->finishRegistration();
  } catch (const sdbus::Error&) {
    loop_.reset();
    return false;
  }
  loop_->Start(std::move(lost));
  return true;
}

void HalBusServer::Stop() {
  if (loop_ == nullptr) return;
  loop_->Stop();
  objects_.clear();
  retired_.clear();
  bus_driver_.reset();
  class_object_.reset();
  loop_.reset();
  instances_.clear();
}

template <typename... Values>
void HalBusServer::Reply(const Call& call, const Values&... values) {
  loop_->Post([this, call, values...] {
    try {
      auto reply = call->message.createReply();
      (reply << ... << values);
      reply.send();
    } catch (const sdbus::Error&) {
      // The caller has gone; its objects go with its name.
    }
    Answered(call->path);
  });
}

void HalBusServer::Answered(const std::string& path) {
  if (path.empty()) return;
  if (--unanswered_[path] > 0) return;
  unanswered_.erase(path);
  retired_.erase(path);
}

void HalBusServer::ReplyFailure(const std::string& member, const Call& call, com::HRESULT hr) {
  const auto result = static_cast<std::int32_t>(hr);
  if (member == "Control") {
    Reply(call, result, bus::ToWire(nullptr), bus::WireVariant{}, std::vector<bus::WireBuffer>{});
  } else if (member == "LockScanner" || member == "UnlockScanner") {
    Reply(call, result, std::int32_t{0});
  } else {
    Reply(call, result);
  }
}

void HalBusServer::OnCreateInstance(sdbus::MethodCall call) {
  std::string iid_text;
  call >> iid_text;
  const auto iid = com::ParseGuid(iid_text);
  auto shared = std::make_shared<PendingCall>(PendingCall{std::move(call), {}});
  if (!iid || (*iid != IKELHAL::kIid && *iid != com::IDispatch::kIid && *iid != com::IUnknown::kIid)) {
    Reply(shared, static_cast<std::int32_t>(com::E_NOINTERFACE), sdbus::ObjectPath("/"));
    return;
  }
  const std::string owner = shared->message.getSender();
  std::uint32_t caller_pid = 0;
  try {
    caller_pid = static_cast<std::uint32_t>(shared->message.getCredsPid());
  } catch (const sdbus::Error&) {
  }
  if (caller_pid == 0) {
    // A caller the bus cannot vouch for gets nothing.
    Reply(shared, static_cast<std::int32_t>(com::E_ACCESSDENIED), sdbus::ObjectPath("/"));
    return;
  }
  const std::string path = std::string(bus::kScannerPathPrefix) + std::to_string(next_path_++);
  service_queue_.Post([this, shared, owner, path, caller_pid] {
    auto& space = spaces_[owner];
    if (space == 0) space = next_space_++;
    Instance instance{std::make_shared<ScannerCoclass>(module_), space, caller_pid};
    instance.coclass->SetClientBufferSpace(space);
    instances_.emplace(path, std::move(instance));
    loop_->Post([this, shared, owner, path] {
      AddScannerObject(path, owner);
      Reply(shared, static_cast<std::int32_t>(com::S_OK), sdbus::ObjectPath(path));
    });
  });
}

void HalBusServer::AddScannerObject(const std::string& path, const std::string& owner) {
  auto object = sdbus::createObject(loop_->Connection(), path);
  const auto handler = [this](sdbus::MethodCall call) { OnScannerCall(std::move(call)); };
  object->registerMethod(bus::kScannerInterface, "LockScanner", "iub", "ii", handler);
  object->registerMethod(bus::kScannerInterface, "UnlockScanner", "b", "ii", handler);
  object->registerMethod(bus::kScannerInterface, "Control", "i(baq)b(bqx(baq)ay)(bqx(baq)ay)a(aqth)", "i(baq)(bqx(baq)ay)a(aqth)",
                         handler);
  object->registerMethod(bus::kScannerInterface, "Read", "(baq)(baq)ia(aqth)", "i", handler);
  object->registerMethod(bus::kScannerInterface, "Release", "", "i", handler);
  object->finishRegistration();
  objects_[path] = {owner, std::move(object)};
  // The owner may have left while the instance was made.
  bus_driver_->callMethodAsync("NameHasOwner").onInterface("org.freedesktop.DBus").withArguments(owner).uponReplyInvoke(
      [this, owner](const sdbus::Error* error, bool has_owner) {  // NOLINT: sdbus's callback shape
        if (error == nullptr && !has_owner) ReleaseObjectsOf(owner);
      });
}

void HalBusServer::OnScannerCall(sdbus::MethodCall call) {
  const std::string path = call.getPath();
  const std::string member = call.getMemberName();
  const auto found = objects_.find(path);
  auto shared = std::make_shared<PendingCall>(PendingCall{std::move(call), path});
  ++unanswered_[path];
  if (found == objects_.end() || found->second.first != shared->message.getSender()) {
    // Only the creator may use an object.
    ReplyFailure(member, shared, com::E_ACCESSDENIED);
    return;
  }
  if (member == "Release") RemoveObject(path);
  service_queue_.Post([this, member, path, shared] { Serve(member, path, shared); });
}

void HalBusServer::RemoveObject(const std::string& path) {
  const auto found = objects_.find(path);
  if (found == objects_.end()) return;
  // Not inside its own dispatch, and not before its calls are answered.
  retired_[path] = std::move(found->second.second);
  objects_.erase(found);
  loop_->Post([this, path] {
    if (!unanswered_.contains(path)) retired_.erase(path);
  });
}

void HalBusServer::ReleaseObjectsOf(const std::string& owner) {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : objects_) {
    if (entry.first == owner) paths.push_back(path);
  }
  for (const auto& path : paths) {
    RemoveObject(path);
    service_queue_.Post([this, path] { ReleaseInstance(path); });
  }
  service_queue_.Post([this, owner] { spaces_.erase(owner); });
}

void HalBusServer::ReleaseInstance(const std::string& path) {
  if (instances_.erase(path) != 0 && instances_.empty()) idle_since_ = std::chrono::steady_clock::now();
}

void HalBusServer::Serve(const std::string& member, const std::string& path, const Call& call) {
  const auto found = instances_.find(path);
  if (member == "Release") {
    ReleaseInstance(path);
    Reply(call, static_cast<std::int32_t>(com::S_OK));
    return;
  }
  if (found == instances_.end()) {
    // Released meanwhile: nothing is touched.
    ReplyFailure(member, call, com::RPC_E_DISCONNECTED);
    return;
  }
  // The instance stays alive for the call even if it is released inside it.
  Instance instance = found->second;
  try {
    if (member == "LockScanner") return ServeLock(instance, call);
    if (member == "UnlockScanner") return ServeUnlock(instance, call);
    if (member == "Control") return ServeControl(instance, call);
    if (member == "Read") return ServeRead(instance, call);
  } catch (const sdbus::Error& error) {
    loop_->Post([this, call, error] {
      try {
        call->message.createErrorReply(error).send();
      } catch (const sdbus::Error&) {
      }
      Answered(call->path);
    });
  }
}

}  // namespace pw::hal::service
