// The HAL service's face on D-Bus: the copy's class object and one object per client instance, served on the service thread.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bus_loop.h"
#include "platform/com/guid.h"
#include "platform/sync/message_queue.h"
#include "scanner_coclass.h"

namespace pw::hal::service {

// Calls arrive on the bus thread, which checks the caller and posts the work to
// the service thread's queue; the answer goes back through the bus thread. Each
// instance belongs to the unique name that created it and goes when that name
// leaves the bus.
class HalBusServer {
 public:
  HalBusServer(CKELHALServiceModuleT& module, platform::sync::ThreadMessageQueue service_queue);
  ~HalBusServer();
  HalBusServer(const HalBusServer&) = delete;
  HalBusServer& operator=(const HalBusServer&) = delete;

  // Takes the bus name of `clsid` and starts serving; false when the bus cannot
  // be reached or the name has another owner.
  // `lost` runs (on the bus thread) when the bus goes away.
  bool Start(const com::CLSID& clsid, std::function<void()> lost);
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
  };
  // A call being served, and the object path it came to (empty for the class object).
  struct PendingCall {
    sdbus::MethodCall message;
    std::string path;
  };
  using Call = std::shared_ptr<PendingCall>;

  // Bus thread.
  void OnCreateInstance(sdbus::MethodCall call);
  void OnScannerCall(sdbus::MethodCall call);
  void AddScannerObject(const std::string& path, const std::string& owner);
  void ReleaseObjectsOf(const std::string& owner);
  void RemoveObject(const std::string& path);
  void Answered(const std::string& path);
  template <typename... Values>
  void Reply(const Call& call, const Values&... values);
  // A failure in the shape of the method's answer.
  void ReplyFailure(const std::string& member, const Call& call, com::HRESULT hr);

  // Service thread.
  void Serve(const std::string& member, const std::string& path, const Call& call);
  void ServeLock(Instance& instance, const Call& call);
  void ServeUnlock(Instance& instance, const Call& call);
  void ServeControl(Instance& instance, const Call& call);
  void ServeRead(Instance& instance, const Call& call);
  void ReleaseInstance(const std::string& path);

  CKELHALServiceModuleT& module_;
  platform::sync::ThreadMessageQueue service_queue_;
  std::unique_ptr<BusLoop> loop_;
  com::CLSID clsid_{};
  // Bus thread's.
  std::unique_ptr<sdbus::IObject> class_object_;
  std::unique_ptr<sdbus::IProxy> bus_driver_;
  std::map<std::string, std::pair<std::string, std::unique_ptr<sdbus::IObject>>> objects_;
  // An object's answers refer to it: a removed object stays until its calls are answered.
  std::map<std::string, int> unanswered_;
  std::map<std::string, std::unique_ptr<sdbus::IObject>> retired_;
  std::uint64_t next_path_ = 1;
  // Service thread's.
  std::map<std::string, Instance> instances_;
  std::map<std::string, std::uint64_t> spaces_;
  std::uint64_t next_space_ = 1;
  std::chrono::steady_clock::time_point idle_since_ = std::chrono::steady_clock::now();
};

}  // namespace pw::hal::service
