// The HAL service's D-Bus objects: what runs on the bus thread and what on the service thread.
#include "hal_bus_server.h"

#include <algorithm>

#include "bus_name.h"
#include "wire.h"
#include "hal/kelhal.h"
#include "platform/com/bstr.h"

namespace pw::hal::service {

namespace {

constexpr const char* kMethodCreate = "CreateInstance";
// A credential query the bus fails (it can, while it is flooded) is asked this often in all.
constexpr int kCredentialTries = 3;

}  // namespace

HalBusServer::HalBusServer(CKELHALServiceModuleT& module, platform::sync::ThreadMessageQueue service_queue,
                           CallLimits limits)
    : module_(module), service_queue_(std::move(service_queue)), limits_(limits),
      calls_(std::make_shared<CallQueue>(
          CallQueue::Bounds{limits.queued_per_client, limits.queued_total, limits.queued_per_account,
                            limits.queued_reserve})),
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
  in_flight_of_account_.clear();
  in_flight_total_ = 0;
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
  if (!calls_->Push(call, held_of_account_.contains(account))) return false;
  // One turn of the service thread per queued call; the queue decides whose.
  service_queue_.Post([calls = calls_] {
    if (auto next = calls->Pop()) next->serve();
  });
  return true;
}

template <typename... Values>
void HalBusServer::Reply(const Call& call, const Values&... values) {
  loop_->Post([this, call, values...] {
    // A call sent without asking for an answer gets none: no message is made,
    // and the bus carries nothing back for it.
    if (call->wants_answer) {
      try {
        (call->reply << ... << values);
        call->reply.send();
      } catch (const sdbus::Error&) {
        // The caller has gone; its objects go with its name.
      }
      if (!call->client.empty()) pacer_.Charge(call->client, call->answer_units, CallPacer::Clock::now());
    }
    ReleaseInFlight(*call);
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
      !FitsInAll(of_account, object_count_, limits_.objects_total, limits_.objects_reserve,
                 limits_.objects_reserved_each)) {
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
  // An instance is its creator's through the path its answer carries: one
  // asked for without an answer would be nobody's, yet held against its
  // account until the connection left, and the bus asked who sent it. It is
  // refused as it is read, and unanswered as asked, at no more cost than reading it.
  if (call.doesntExpectReply()) return;
  std::string iid_text;
  call >> iid_text;
  const auto iid = com::ParseGuid(iid_text);
  auto shared = std::make_shared<PendingCall>(PendingCall{call.createReply(), {}, kMethodCreate, {}, {}, 0});
  if (!iid || (*iid != IKELHAL::kIid && *iid != com::IDispatch::kIid && *iid != com::IUnknown::kIid)) {
    ReplyFailure(shared, com::E_NOINTERFACE);
    return;
  }
  AskCredentials(shared, call.getSender(), kCredentialTries);
}

void HalBusServer::AskCredentials(const Call& call, const std::string& owner, int tries) {
  // Asked without waiting: the bus thread goes on draining the bus meanwhile.
  bus_driver_->callMethodAsync("GetConnectionCredentials")
      .onInterface("org.freedesktop.DBus")
      .withArguments(owner)
      .uponReplyInvoke([this, call, owner, tries](const sdbus::Error* error,  // NOLINT: sdbus's callback shape
                                                  std::map<std::string, sdbus::Variant> credentials) {
        if (error != nullptr) {
          // The bus did not answer who the caller is; that says nothing against the caller.
          if (tries > 1) return AskCredentials(call, owner, tries - 1);
          return ReplyFailure(call, kBusyRefusal);
        }
        const auto value = [&credentials](const char* name) -> std::uint32_t {
          const auto found = credentials.find(name);
          return found != credentials.end() && found->second.containsValueOfType<std::uint32_t>()
                     ? found->second.get<std::uint32_t>()
                     : 0;
        };
        const std::uint32_t caller_pid = value("ProcessID");
        if (caller_pid == 0 || !credentials.contains("UnixUserID")) {
          // A caller the bus cannot vouch for gets nothing.
          return ReplyFailure(call, com::E_ACCESSDENIED);
        }
        CreateInstanceFor(call, owner, caller_pid, value("UnixUserID"));
      });
}

void HalBusServer::CreateInstanceFor(const Call& shared, const std::string& owner, std::uint32_t caller_pid,
                                     std::uint32_t account) {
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
  const bool wants_answer = !call.doesntExpectReply();
  auto shared = std::make_shared<PendingCall>(
      PendingCall{wants_answer ? call.createReply() : sdbus::MethodReply{}, path, member, {}, sender, 0});
  shared->wants_answer = wants_answer;
  ++unanswered_[path];
  if (found == objects_.end() || found->second.owner != sender) {
    // Only the creator may use an object.
    ReplyFailure(shared, com::E_ACCESSDENIED);
    return;
  }
  shared->account = found->second.account;
  const auto now = CallPacer::Clock::now();
  std::optional<CallPacer::Clock::time_point> when;
  bool hold = false;
  ParsedCall parsed;
  try {
    // Weighed before anything of it is copied: a flood refused here costs the
    // bus thread little more than reading the message off the bus.
    parsed = ParseCall(call, member, [&](const ParsedCall& measured) {
      when = pacer_.Admit(sender, measured.units, now);
      // Behind a call of its own that is held back, a call waits too, whatever its pace.
      hold = *when > now || held_.contains(sender);
      if (!MayHaveInFlight(shared->account, measured.bytes)) return kBusyRefusal;
      if (hold && !MayHold(sender, shared->account)) return kBusyRefusal;
      return com::S_OK;
    });
  } catch (const sdbus::Error& error) {
    try {
      if (wants_answer) call.createErrorReply(error).send();
    } catch (const sdbus::Error&) {
    }
    Answered(path);
    return;
  }
  // A call refused for its own bounds passed through the bus all the same.
  if (!when) when = pacer_.Admit(sender, parsed.units, now);
  if (com::FAILED(parsed.refusal)) {
    RefuseAt(shared, parsed.refusal, *when);
    return;
  }
  shared->arguments = std::move(parsed.arguments);
  shared->in_flight = parsed.bytes;
  in_flight_of_account_[shared->account] += parsed.bytes;
  in_flight_total_ += parsed.bytes;
  auto go = [this, shared, cost = parsed.cost] { Admitted(shared, cost); };
  if (hold) {
    Hold(shared, *when, std::move(go));
  } else {
    go();
  }
}

bool HalBusServer::MayHold(const std::string& client, std::uint32_t account) const {
  const auto held = held_.find(client);
  const std::size_t held_of_client = held == held_.end() ? 0 : held->second.size();
  const auto of_account = held_of_account_.find(account);
  const std::size_t held_of_account = of_account == held_of_account_.end() ? 0 : of_account->second;
  return held_of_client < limits_.queued_per_client && held_of_account < limits_.queued_per_account &&
         FitsInAll(held_of_account + calls_->WaitingOf(account), held_count_, limits_.queued_total,
                   limits_.queued_reserve);
}

bool HalBusServer::MayHaveInFlight(std::uint32_t account, std::uint64_t bytes) const {
  const auto found = in_flight_of_account_.find(account);
  const std::uint64_t of_account = found == in_flight_of_account_.end() ? 0 : found->second;
  const std::uint64_t room = of_account == 0 ? limits_.bytes_in_flight_total + limits_.bytes_in_flight_reserve
                                             : limits_.bytes_in_flight_total;
  return of_account + bytes <= limits_.bytes_in_flight_per_account && in_flight_total_ + bytes <= room;
}

void HalBusServer::ReleaseInFlight(PendingCall& call) {
  if (call.in_flight == 0) return;
  if (const auto found = in_flight_of_account_.find(call.account); found != in_flight_of_account_.end()) {
    found->second -= std::min(found->second, call.in_flight);
    if (found->second == 0) in_flight_of_account_.erase(found);
  }
  in_flight_total_ -= std::min(in_flight_total_, call.in_flight);
  call.in_flight = 0;
}

void HalBusServer::RefuseAt(const Call& call, com::HRESULT hr, CallPacer::Clock::time_point when) {
  if (!call->wants_answer || when <= CallPacer::Clock::now()) return ReplyFailure(call, hr);
  loop_->PostAt(when, [this, call, hr] { ReplyFailure(call, hr); });
}

void HalBusServer::Hold(const Call& call, CallPacer::Clock::time_point when, std::function<void()> go) {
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
    if (auto taken = TakeHeld(client, id)) {
      ReleaseInFlight(*taken->call);
      Answered(taken->call->path);
    }
  }
}

void HalBusServer::Admitted(const Call& call, std::uint64_t cost) {
  if (!Enqueue(call->client, cost, [this, call] { Serve(call); }, call->account)) {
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
         FitsInAll(of_account, total, limits_.buffers_total, limits_.buffers_reserve, limits_.buffers_reserved_each);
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
         FitsInAll(of_account, total, limits_.opened_total, limits_.opened_reserve);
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
