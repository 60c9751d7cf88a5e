// The client-side proxy of IKELHAL: each call marshalled over the bus to the instance this proxy created.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hal/kelhal.h"
#include "hal_events_point.h"
#include "platform/com/connection_point.h"
#include "platform/com/object.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::hal::bus {

class HalProxy final : public com::ComObject<com::DispatchNotImplemented<IKELHAL>, com::IConnectionPointContainer> {
 public:
  // Asks the class object on `connection` for an instance; the proxy keeps the
  // connection, whose unique name owns the instance. RPC_E_DISCONNECTED when the
  // bus or the service cannot be reached.
  static com::HRESULT Create(std::unique_ptr<sdbus::IConnection> connection, const std::string& service,
                             com::ComPtr<HalProxy>& proxy);

  HalProxy(std::unique_ptr<sdbus::IConnection> connection, const std::string& service, const std::string& path);
  ~HalProxy() override;

  HRESULT LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) override;
  HRESULT UnlockScanner(LONG* lpStatus) override;
  HRESULT Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) override;
  HRESULT Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) override;

  com::HRESULT EnumConnectionPoints(com::IEnumConnectionPoints** points) override;
  com::HRESULT FindConnectionPoint(com::REFIID iid, com::IConnectionPoint** point) override;

 private:
  // A call answering an HRESULT and a status (LockScanner, UnlockScanner).
  template <typename... Args>
  HRESULT CallWithStatus(const char* method, std::uint64_t timeout, LONG* lpStatus, const Args&... args);

  std::mutex call_lock_;  // one call at a time on the connection
  // Calls are made on the caller's thread; no loop runs on the connection.
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> proxy_;
  com::ComPtr<HalEventsPoint> events_;
  // Buffers the service made for this client (code 16), kept while the proxy lives.
  std::vector<com::ComPtr<vbuffer::IVBuffer>> returned_;
};

}  // namespace pw::hal::bus
