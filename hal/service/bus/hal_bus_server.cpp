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

HalBusServer::HalBusServer(CKELHALServiceModuleT& module, platform::sync::ThreadMessageQueue service_queue,
                           CallLimits limits)
    : module_(module), service_queue_(std::move(service_queue)), limits_(limits),
      calls_(std::make_shared<CallQueue>(
          CallQueue::Bounds{limits.queued_per_client, limits.queued_total, limits.queued_per_account})),
      pacer_(limits.pacing) {}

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
  // Nothing answers once the bus thread has ended; every message still held
  // (waiting calls, answers not sent) goes before the connection does.
  loop_->Stop();
  calls_->Close();
  held_.clear();
  held_of_account_.clear();
  held_count_ = 0;
  objects_.clear();
  retired_.clear();
  bus_driver_.reset();
  class_object_.reset();
  loop_.reset();
  instances_.clear();
}

bool HalBusServer::Enqueue(const std::string& client, std::uint64_t cost, std::function<void()> serve,
                           std::uint32_t account) {
  QueuedCall call{client, cost, std::move(serve), account};
  if (!calls_->Push(call)) return false;
  // One turn of the service thread per queued call; the queue decides whose.
  service_queue_.Post([calls = calls_] {
    if (auto next = calls->Pop()) next->serve();
  });
  return true;
}

template <typename... Values>
void HalBusServer::Reply(const Call& call, const Values&... values) {
  loop_->Post([this, call, values...] {
    try {
      (call->reply << ... << values);
      call->reply.send();
    } catch (const sdbus::Error&) {
      // The caller has gone; its objects go with its name.
    }
    if (!call->client.empty()) pacer_.Charge(call->client, call->answer_units, CallPacer::Clock::now());
    Answered(call->path);
  });
}

void HalBusServer::Answered(const std::string& path) {
  if (path.empty()) return;
  if (--unanswered_[path] > 0) return;
  unanswered_.erase(path);
  retired_.erase(path);
}

void HalBusServer::ReplyFailure(const Call& call, com::HRESULT hr) {
  const auto result = static_cast<std::int32_t>(hr);
  if (call->member == kMethodCreate) {
    Reply(call, result, sdbus::ObjectPath("/"));
  } else if (call->member == "Control") {
    Reply(call, result, bus::ToWire(nullptr), bus::WireVariant{}, std::vector<bus::WireBuffer>{});
  } else if (call->member == "LockScanner" || call->member == "UnlockScanner") {
    Reply(call, result, std::int32_t{0});
  } else {
    Reply(call, result);
  }
}

bool HalBusServer::AdmitObject(const std::string& owner, std::uint32_t account) {
  auto& of_client = objects_of_client_[owner];
  auto& of_account = objects_of_account_[account];
  if (of_client >= limits_.objects_per_client || of_account >= limits_.objects_per_account ||
      object_count_ >= limits_.objects_total) {
    if (of_client == 0) objects_of_client_.erase(owner);
    if (of_account == 0) objects_of_account_.erase(account);
    return false;
  }
  ++of_client;
  ++of_account;
  ++object_count_;
  return true;
}

void HalBusServer::ReleaseAdmission(const std::string& owner, std::uint32_t account) {
  const auto release = [](auto& counts, const auto& key) {
    if (const auto count = counts.find(key); count != counts.end() && --count->second == 0) counts.erase(count);
  };
  release(objects_of_client_, owner);
  release(objects_of_account_, account);
  --object_count_;
}

void HalBusServer::OnCreateInstance(sdbus::MethodCall call) {
  std::string iid_text;
  call >> iid_text;
  const auto iid = com::ParseGuid(iid_text);
  auto shared = std::make_shared<PendingCall>(PendingCall{call.createReply(), {}, kMethodCreate, {}, {}, 0});
  if (!iid || (*iid != IKELHAL::kIid && *iid != com::IDispatch::kIid && *iid != com::IUnknown::kIid)) {
    ReplyFailure(shared, com::E_NOINTERFACE);
    return;
  }
  const std::string owner = call.getSender();
  std::uint32_t caller_pid = 0;
  std::uint32_t account = 0;
  try {
    caller_pid = static_cast<std::uint32_t>(call.getCredsPid());
    account = static_cast<std::uint32_t>(call.getCredsEuid());
  } catch (const sdbus::Error&) {
    caller_pid = 0;
  }
  if (caller_pid == 0) {
    // A caller the bus cannot vouch for gets nothing.
    ReplyFailure(shared, com::E_ACCESSDENIED);
    return;
  }
  if (!AdmitObject(owner, account)) {
    ReplyFailure(shared, kQuotaRefusal);
    return;
  }
  const std::string path = std::string(bus::kScannerPathPrefix) + std::to_string(next_path_++);
  const bool queued = Enqueue(owner, 1, [this, shared, owner, path, caller_pid, account] {
    auto& space = spaces_[owner];
    if (space == 0) space = next_space_++;
    Instance instance{std::make_shared<ScannerCoclass>(module_), space, caller_pid, owner, account, false};
    instance.coclass->SetClientBufferSpace(space);
    instances_.emplace(path, std::move(instance));
    loop_->Post([this, shared, owner, path, account] {
      AddScannerObject(path, owner, account);
      Reply(shared, static_cast<std::int32_t>(com::S_OK), sdbus::ObjectPath(path));
    });
  }, account);
  if (!queued) {
    ReleaseAdmission(owner, account);
    ReplyFailure(shared, kBusyRefusal);
  }
}

void HalBusServer::AddScannerObject(const std::string& path, const std::string& owner, std::uint32_t account) {
  auto object = sdbus::createObject(loop_->Connection(), path);
  const auto handler = [this](sdbus::MethodCall call) { OnScannerCall(std::move(call)); };
  object->registerMethod(bus::kScannerInterface, "LockScanner", "iub", "ii", handler);
  object->registerMethod(bus::kScannerInterface, "UnlockScanner", "b", "ii", handler);
  object->registerMethod(bus::kScannerInterface, "Control", "i(baq)b(bqx(baq)ay)(bqx(baq)ay)a(aqth)", "i(baq)(bqx(baq)ay)a(aqth)",
                         handler);
  object->registerMethod(bus::kScannerInterface, "Read", "(baq)(baq)ia(aqth)", "i", handler);
  object->registerMethod(bus::kScannerInterface, "Release", "", "i", handler);
  object->finishRegistration();
  objects_[path] = BusObject{owner, account, std::move(object)};
  // The owner may have left while the instance was made.
  bus_driver_->callMethodAsync("NameHasOwner").onInterface("org.freedesktop.DBus").withArguments(owner).uponReplyInvoke(
      [this, owner](const sdbus::Error* error, bool has_owner) {  // NOLINT: sdbus's callback shape
        if (error == nullptr && !has_owner) ReleaseObjectsOf(owner);
      });
}

void HalBusServer::OnScannerCall(sdbus::MethodCall call) {
  const std::string path = call.getPath();
  const std::string member = call.getMemberName();
  const std::string sender = call.getSender();
  const auto found = objects_.find(path);
  auto shared = std::make_shared<PendingCall>(PendingCall{call.createReply(), path, member, {}, sender, 0});
  ++unanswered_[path];
  if (found == objects_.end() || found->second.owner != sender) {
    // Only the creator may use an object.
    ReplyFailure(shared, com::E_ACCESSDENIED);
    return;
  }
  shared->account = found->second.account;
  ParsedCall parsed;
  try {
    parsed = ParseCall(call, member);
  } catch (const sdbus::Error& error) {
    try {
      call.createErrorReply(error).send();
    } catch (const sdbus::Error&) {
    }
    Answered(path);
    return;
  }
  // A refused call keeps nothing of what it carried while it waits for its turn.
  if (com::SUCCEEDED(parsed.refusal)) shared->arguments = std::move(parsed.arguments);
  Paced(shared, parsed.units, [this, shared, refusal = parsed.refusal, cost = parsed.cost] {
    Admitted(shared, refusal, cost);
  });
}

void HalBusServer::Paced(const Call& call, std::uint64_t units, std::function<void()> go) {
  const auto held = held_.find(call->client);
  const std::size_t held_of_client = held == held_.end() ? 0 : held->second.size();
  const auto of_account = held_of_account_.find(call->account);
  const std::size_t held_of_account = of_account == held_of_account_.end() ? 0 : of_account->second;
  if (held_of_client >= limits_.queued_per_client || held_of_account >= limits_.queued_per_account ||
      held_count_ >= limits_.queued_total) {
    ReplyFailure(call, kBusyRefusal);
    return;
  }
  const auto now = CallPacer::Clock::now();
  const auto when = pacer_.Admit(call->client, units, now);
  // Behind a call of its own that is held back, a call waits too, whatever its pace.
  if (held_of_client == 0 && when <= now) {
    go();
    return;
  }
  const std::uint64_t id = next_held_++;
  held_[call->client].emplace(id, HeldCall{call, std::move(go)});
  ++held_of_account_[call->account];
  ++held_count_;
  loop_->PostAt(when, [this, client = call->client, id] {
    if (auto taken = TakeHeld(client, id)) taken->go();
  });
}

std::optional<HalBusServer::HeldCall> HalBusServer::TakeHeld(const std::string& client, std::uint64_t id) {
  const auto of_client = held_.find(client);
  if (of_client == held_.end()) return std::nullopt;
  const auto found = of_client->second.find(id);
  if (found == of_client->second.end()) return std::nullopt;
  HeldCall taken = std::move(found->second);
  of_client->second.erase(found);
  if (of_client->second.empty()) held_.erase(of_client);
  if (const auto account = held_of_account_.find(taken.call->account);
      account != held_of_account_.end() && --account->second == 0) {
    held_of_account_.erase(account);
  }
  --held_count_;
  return taken;
}

void HalBusServer::DropHeldOf(const std::string& client) {
  const auto of_client = held_.find(client);
  if (of_client == held_.end()) return;
  std::vector<std::uint64_t> ids;
  for (const auto& [id, held] : of_client->second) ids.push_back(id);
  for (const auto id : ids) {
    // No answer goes to a client that has left; the object it came to may go once none is owed.
    if (auto taken = TakeHeld(client, id)) Answered(taken->call->path);
  }
}

void HalBusServer::Admitted(const Call& call, com::HRESULT refusal, std::uint64_t cost) {
  if (com::FAILED(refusal)) {
    ReplyFailure(call, refusal);
    return;
  }
  if (!Enqueue(call->client, cost, [this, call] { Serve(call); })) {
    ReplyFailure(call, kBusyRefusal);
    return;
  }
  if (call->member == "Release") RemoveObject(call->path);
}

void HalBusServer::RemoveObject(const std::string& path) {
  const auto found = objects_.find(path);
  if (found == objects_.end()) return;
  ReleaseAdmission(found->second.owner, found->second.account);
  // Not inside its own dispatch, and not before its calls are answered.
  if (found->second.object != nullptr) retired_[path] = std::move(found->second.object);
  objects_.erase(found);
  loop_->Post([this, path] {
    if (!unanswered_.contains(path)) retired_.erase(path);
  });
}

void HalBusServer::ReleaseObjectsOf(const std::string& owner) {
  std::vector<std::string> paths;
  for (const auto& [path, entry] : objects_) {
    if (entry.owner == owner) paths.push_back(path);
  }
  pacer_.Forget(owner);
  DropHeldOf(owner);
  // The service's own work: queued whatever the client left waiting.
  for (const auto& path : paths) {
    RemoveObject(path);
    Enqueue({}, 1, [this, path] { ReleaseInstance(path); });
  }
  Enqueue({}, 1, [this, owner] { spaces_.erase(owner); });
}

void HalBusServer::ReleaseInstance(const std::string& path) {
  if (instances_.erase(path) != 0 && instances_.empty()) idle_since_ = std::chrono::steady_clock::now();
}

bool HalBusServer::MayKeepBuffer(const Instance& instance) const {
  std::size_t of_account = 0;
  std::size_t total = 0;
  for (const auto& [path, other] : instances_) {
    total += other.buffers;
    if (other.account == instance.account) of_account += other.buffers;
  }
  return instance.buffers < limits_.buffers_per_object && of_account < limits_.buffers_per_account &&
         total < limits_.buffers_total;
}

bool HalBusServer::MayPin(const Instance& instance, std::uint64_t bytes) const {
  std::uint64_t of_account = 0;
  for (const auto& [path, other] : instances_) {
    // The instance's own allocation is replaced by the new one.
    if (other.account == instance.account && other.coclass != instance.coclass) of_account += other.pinned;
  }
  return bytes <= limits_.pinned_per_account && of_account <= limits_.pinned_per_account - bytes;
}

bool HalBusServer::MayOpen(const Instance& instance) const {
  std::size_t of_client = 0;
  std::size_t of_account = 0;
  std::size_t total = 0;
  for (const auto& [path, other] : instances_) {
    if (!other.opened) continue;
    ++total;
    if (other.owner == instance.owner) ++of_client;
    if (other.account == instance.account) ++of_account;
  }
  return of_client < limits_.opened_per_client && of_account < limits_.opened_per_account &&
         total < limits_.opened_total;
}

void HalBusServer::Serve(const Call& call) {
  const auto found = instances_.find(call->path);
  if (call->member == "Release") {
    ReleaseInstance(call->path);
    Reply(call, static_cast<std::int32_t>(com::S_OK));
    return;
  }
  if (found == instances_.end()) {
    // Released meanwhile: nothing is touched.
    ReplyFailure(call, com::RPC_E_DISCONNECTED);
    return;
  }
  // The instance stays alive for the call even if it is released inside it.
  Instance instance = found->second;
  if (call->member == "LockScanner") return ServeLock(instance, call);
  if (call->member == "UnlockScanner") return ServeUnlock(instance, call);
  if (call->member == "Control") return ServeControl(instance, call);
  if (call->member == "Read") return ServeRead(instance, call);
}

}  // namespace pw::hal::service
