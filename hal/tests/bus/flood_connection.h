// A client connection that sends calls without waiting for their answers, as a flooding client does.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus_name.h"
#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "hal/kelhal.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "private_bus.h"
#include "wire.h"

namespace pw::hal::testing {

// CreateInstance of copy 0's class on `connection`: its result, and the object's path in `path`.
inline std::int32_t CreateScannerObject(sdbus::IConnection& connection, sdbus::ObjectPath& path) {
  auto factory = sdbus::createProxy(connection, bus::BusNameOf(kScannerCoclasses[0]), bus::kClassObjectPath);
  std::int32_t hr = 0;
  factory->callMethod("CreateInstance")
      .onInterface(bus::kClassInterface)
      .withArguments(com::FormatGuid(IKELHAL::kIid))
      .storeResultsTo(hr, path);
  return hr;
}

class FloodConnection {
 public:
  FloodConnection() : connection_(sdbus::createSessionBusConnectionWithAddress(service::PrivateBusAddress())) {}

  // Makes the connection's object; false when refused.
  bool Create() {
    sdbus::ObjectPath path;
    const std::int32_t hr = CreateScannerObject(*connection_, path);
    proxy_ = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]), path);
    return hr == com::S_OK;
  }
  // Code 1 carrying `text` and `in`, its answer not waited for.
  void Send(const std::u16string& text, const bus::WireVariant& in = Empty()) {
    auto call = proxy_->createMethodCall(bus::kScannerInterface, "Control");
    call << std::int32_t{KELHAL_CC_RESERVED_1} << bus::WireBstr{text.empty(), bus::UnitsOf(text)} << false << in
         << Empty() << std::vector<bus::WireBuffer>{};
    call.dontExpectReply();
    proxy_->callMethod(call);
  }
  // Code 1 with a short text, and its result: once it comes, every call sent before it was taken in.
  std::int32_t Ask() {
    std::int32_t hr = 0;
    bus::WireBstr out;
    bus::WireVariant returned;
    std::vector<bus::WireBuffer> buffers;
    proxy_->callMethod("Control")
        .onInterface(bus::kScannerInterface)
        .withArguments(std::int32_t{KELHAL_CC_RESERVED_1}, bus::WireBstr{false, bus::UnitsOf(u"<Ask/>")}, true,
                       Empty(), Empty(), std::vector<bus::WireBuffer>{})
        .storeResultsTo(hr, out, returned, buffers);
    return hr;
  }

  // A variant argument the call does not use.
  static bus::WireVariant Empty() {
    bus::WireVariant empty;
    bus::ToWire(nullptr, empty);
    std::get<0>(empty) = true;
    return empty;
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> proxy_;
};

}  // namespace pw::hal::testing
