// The proxy's IKELHALEvents connection point.
#include "hal_events_point.h"

namespace pw::hal::bus {

com::HRESULT HalEventsPoint::GetConnectionInterface(com::IID* iid) {
  if (iid == nullptr) return com::E_POINTER;
  *iid = IKELHALEvents::kIid;
  return com::S_OK;
}

com::HRESULT HalEventsPoint::GetConnectionPointContainer(com::IConnectionPointContainer** container) {
  // `*container` is written before the check, so a detached point hands back null together with
  // E_UNEXPECTED.
  if (container == nullptr) return com::E_POINTER;
  *container = container_;
  if (container_ == nullptr) return com::E_UNEXPECTED;
  container_->AddRef();
  return com::S_OK;
}

com::HRESULT HalEventsPoint::Advise(com::IUnknown* sink, com::DWORD* cookie) {
  if (sink == nullptr || cookie == nullptr) return com::E_POINTER;
  com::ComPtr<IKELHALEvents> events;
  // Only sinks that answer IKELHALEvents are taken; the queried pointer is dropped and the sink's
  // IUnknown is what is kept.
  if (com::FAILED(events.QueryFrom(sink))) return com::CONNECT_E_CANNOTCONNECT;
  std::lock_guard lock(lock_);
  *cookie = next_cookie_++;
  sinks_.emplace(*cookie, com::ComPtr<com::IUnknown>(sink));
  return com::S_OK;
}

com::HRESULT HalEventsPoint::Unadvise(com::DWORD cookie) {
  std::lock_guard lock(lock_);
  return sinks_.erase(cookie) != 0 ? com::S_OK : com::CONNECT_E_NOCONNECTION;
}

com::HRESULT HalEventsPoint::EnumConnections(com::IEnumConnections** connections) {
  if (connections != nullptr) *connections = nullptr;
  return com::E_NOTIMPL;
}

}  // namespace pw::hal::bus
