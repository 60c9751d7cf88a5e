// The IKELHALEvents connection point the client-side proxy answers: subscriptions are kept, nothing ever fires.
#pragma once

#include <map>
#include <mutex>

#include "hal/kelhal.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"

namespace pw::hal::bus {

class HalEventsPoint final : public com::ComObject<com::IConnectionPoint> {
 public:
  explicit HalEventsPoint(com::IConnectionPointContainer* container) : container_(container) {}

  com::HRESULT GetConnectionInterface(com::IID* iid) override;
  com::HRESULT GetConnectionPointContainer(com::IConnectionPointContainer** container) override;
  com::HRESULT Advise(com::IUnknown* sink, com::DWORD* cookie) override;
  com::HRESULT Unadvise(com::DWORD cookie) override;
  com::HRESULT EnumConnections(com::IEnumConnections** connections) override;
  // The container goes first; it lets go of its point here.
  void Detach() { container_ = nullptr; }

 private:
  com::IConnectionPointContainer* container_;
  std::mutex lock_;
  std::map<com::DWORD, com::ComPtr<com::IUnknown>> sinks_;
  com::DWORD next_cookie_ = 1;
};

}  // namespace pw::hal::bus
