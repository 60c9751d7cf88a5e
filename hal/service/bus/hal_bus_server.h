// The HAL service's face on D-Bus: the copy's class object and one object per client instance, served on the service thread.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bus_loop.h"
#include "call_arguments.h"
#include "call_limits.h"
#include "call_pacer.h"
#include "call_queue.h"
#include "platform/com/guid.h"
#include "platform/sync/message_queue.h"
#include "scanner_coclass.h"

namespace pw::hal::service {

// Calls arrive on the bus thread, which checks the caller, reads the arguments
// and queues the work for the service thread; the answer goes back through the
// bus thread. Each instance belongs to the unique name that created it and goes
// when that name leaves the bus. What one client may hold at once is bounded
// (CallLimits), each connection passes text and bytes at a bounded pace
// (CallPacer), and the queue serves clients by fair share.
class HalBusServer {
 public:
  HalBusServer(CKELHALServiceModuleT& module, platform::sync::ThreadMessageQueue service_queue,
               CallLimits limits = {});
  ~HalBusServer();
  HalBusServer(const HalBusServer&) = delete;
  HalBusServer& operator=(const HalBusServer&) = delete;

  // Takes the bus name of `clsid` and starts serving; false when the bus cannot
  // be reached or the name has another owner.
  // `lost` runs (on the bus thread) when the bus goes away.
  bool Start(const com::CLSID& clsid, std::function<void()> lost);
  // Service thread. Ends the bus thread, then drops the calls still waiting
  // while the connection they refer to is alive; the service thread's own
  // queue keeps nothing of this server afterwards.
  void Stop();

  // Service thread: the instances alive, and when the last one went.
  std::size_t InstanceCount() const { return instances_.size(); }
  std::chrono::steady_clock::time_point IdleSince() const { return idle_since_; }

 private:
  struct Instance {
    std::shared_ptr<ScannerCoclass> coclass;
    std::uint64_t space = 0;
    // The creator's process, as the bus knows it: what a call says of itself is not trusted.
    std::uint32_t caller_pid = 0;
    std::string owner;
    std::uint32_t account = 0;
    // Code 14 admitted (it counts while it waits for the device) or succeeded,
    // and no code 15 since: the object holds the device open.
    bool opened = false;
    // Buffers code 20 keeps open for it, and bytes code 16 holds for it.
    std::size_t buffers = 0;
    std::uint64_t pinned = 0;
  };
  // A call being served: its answer (the message itself, with the descriptors
  // it carried, is gone once read), the object path it came to (empty for the
  // class object) and its arguments.
  struct PendingCall {
    sdbus::MethodReply reply;
    std::string path;
    std::string member;
    CallArguments arguments;
    // The caller's unique name (empty for the class object) and the units of
    // text and bytes its answer carries, which count toward its pace.
    std::string client;
    std::uint64_t answer_units = 0;
    std::uint32_t account = 0;
    // Bytes of its arguments counted in flight for its account until it is answered.
    std::uint64_t in_flight = 0;
    // A call sent without asking for an answer gets none, refused or not.
    bool wants_answer = true;
  };
  using Call = std::shared_ptr<PendingCall>;
  // A call held back for its client's pace, and what runs it when its turn comes.
  struct HeldCall {
    Call call;
    std::function<void()> go;
  };
  struct BusObject {
    std::string owner;
    std::uint32_t account = 0;
    std::unique_ptr<sdbus::IObject> object;
  };

  // Bus thread.
  void OnCreateInstance(sdbus::MethodCall call);
  // Asks the bus who `owner` is (its process and account), then makes its
  // instance; a query that fails is asked again, then the call is answered busy.
  void AskCredentials(const Call& call, const std::string& owner, int tries);
  void CreateInstanceFor(const Call& call, const std::string& owner, std::uint32_t caller_pid,
                         std::uint32_t account);
  void OnScannerCall(sdbus::MethodCall call);
  // Queues `serve` for the service thread in `client`'s turn; false when the
  // client, its account or the service has as many calls waiting as it may.
  bool Enqueue(const std::string& client, std::uint64_t cost, std::function<void()> serve, std::uint32_t account = 0);
  // Whether `client` of `account` may have one more call held back for its pace.
  bool MayHold(const std::string& client, std::uint32_t account) const;
  // Whether `account` may have `bytes` more of arguments in flight.
  bool MayHaveInFlight(std::uint32_t account, std::uint64_t bytes) const;
  void ReleaseInFlight(PendingCall& call);
  // Runs `go` once `when` has come, after the client's calls held before it.
  void Hold(const Call& call, CallPacer::Clock::time_point when, std::function<void()> go);
  // Answers `hr` no sooner than `when`, the time the call's pace would have let
  // it go: a client that sends again at once when refused passes through the
  // bus no faster than its pace.
  void RefuseAt(const Call& call, com::HRESULT hr, CallPacer::Clock::time_point when);
  // The held call `id` of `client`, taken off the held ones; nothing when it was dropped.
  std::optional<HeldCall> TakeHeld(const std::string& client, std::uint64_t id);
  // The client left: its held calls go unanswered, and keep nothing.
  void DropHeldOf(const std::string& client);
  // A call whose turn has come: queued for the service thread, or refused when it is full.
  void Admitted(const Call& call, std::uint64_t cost);
  bool AdmitObject(const std::string& owner, std::uint32_t account);
  void ReleaseAdmission(const std::string& owner, std::uint32_t account);
  void AddScannerObject(const std::string& path, const std::string& owner, std::uint32_t account);
  void ReleaseObjectsOf(const std::string& owner);
  void RemoveObject(const std::string& path);
  void Answered(const std::string& path);
  template <typename... Values>
  void Reply(const Call& call, const Values&... values);
  // A failure in the shape of the method's answer.
  void ReplyFailure(const Call& call, com::HRESULT hr);

  // Service thread.
  void Serve(const Call& call);
  void ServeLock(Instance& instance, const Call& call);
  void ServeUnlock(Instance& instance, const Call& call);
  void ServeControl(Instance& instance, const Call& call);
  void ServeRead(Instance& instance, const Call& call);
  void ReleaseInstance(const std::string& path);
  // Whether `instance` may open the device without passing its client's, its
  // account's or the service's bound of open devices.
  bool MayOpen(const Instance& instance) const;
  // Whether `instance` may keep one more buffer open within its own, its
  // account's and the service's bound.
  bool MayKeepBuffer(const Instance& instance) const;
  // Whether `instance`'s allocation may become `bytes` within its account's bound.
  bool MayPin(const Instance& instance, std::uint64_t bytes) const;

  CKELHALServiceModuleT& module_;
  platform::sync::ThreadMessageQueue service_queue_;
  CallLimits limits_;
  // Shared with the work posted to the service thread, which finds it closed after Stop.
  std::shared_ptr<CallQueue> calls_;
  std::unique_ptr<BusLoop> loop_;
  com::CLSID clsid_{};
  // Bus thread's.
  std::unique_ptr<sdbus::IObject> class_object_;
  std::unique_ptr<sdbus::IProxy> bus_driver_;
  std::map<std::string, BusObject> objects_;
  // Objects alive or being made, by client, by account and in all.
  std::map<std::string, std::size_t> objects_of_client_;
  std::map<std::uint32_t, std::size_t> objects_of_account_;
  std::size_t object_count_ = 0;
  // An object's answers refer to it: a removed object stays until its calls are answered.
  std::map<std::string, int> unanswered_;
  std::map<std::string, std::unique_ptr<sdbus::IObject>> retired_;
  std::uint64_t next_path_ = 1;
  CallPacer pacer_;
  // Calls held back for their client's pace, by client (by arrival), by account and in all.
  std::map<std::string, std::map<std::uint64_t, HeldCall>> held_;
  std::map<std::uint32_t, std::size_t> held_of_account_;
  std::size_t held_count_ = 0;
  std::uint64_t next_held_ = 1;
  // Bytes of arguments of calls in flight (held, waiting or served), by account and in all.
  std::map<std::uint32_t, std::uint64_t> in_flight_of_account_;
  std::uint64_t in_flight_total_ = 0;
  // Service thread's.
  std::map<std::string, Instance> instances_;
  std::map<std::string, std::uint64_t> spaces_;
  std::uint64_t next_space_ = 1;
  std::chrono::steady_clock::time_point idle_since_ = std::chrono::steady_clock::now();
};

}  // namespace pw::hal::service
