// A client connection that sends calls without waiting for their answers, as a flooding client does.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>
#include <span>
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
  // Returns once every call sent before was taken in (held back for its pace,
  // queued or refused): the service reads a connection's calls in order, and
  // one to a path where it has no object is answered at once, whatever the
  // connection's pace (a refusal comes no sooner than the pace would let the
  // call go).
  void TakenIn() {
    auto nowhere = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]),
                                      std::string(bus::kScannerPathPrefix) + "0");
    try {
      std::int32_t hr = 0;
      nowhere->callMethod("Release").onInterface(bus::kScannerInterface).storeResultsTo(hr);
    } catch (const sdbus::Error&) {
      // The bus library's answer for a path without an object.
    }
  }
  // Code 1 with `text` and `in`, sent again at once whenever it is answered (or
  // refused, by the service or by the bus), `outstanding` of them at a time;
  // on the connection's own thread until the process ends.
  void KeepSending(int outstanding, const std::u16string& text, const bus::WireVariant& in) {
    text_ = text;
    in_ = in;
    for (int i = 0; i < outstanding; ++i) SendAgain();
    // Answers come on the connection's thread, which alone sends from now on.
    connection_->enterEventLoopAsync();
  }

  // A variant argument the call does not use.
  static bus::WireVariant Empty() {
    bus::WireVariant empty;
    bus::ToWire(nullptr, empty);
    std::get<0>(empty) = true;
    return empty;
  }

 private:
  void SendAgain() {
    // Arrays in one piece, as a client in a hurry writes them.
    const auto units = [](const std::vector<std::uint16_t>& of) { return std::as_bytes(std::span(of)); };
    auto call = proxy_->createMethodCall(bus::kScannerInterface, "Control");
    const auto text = bus::UnitsOf(text_);
    call << std::int32_t{KELHAL_CC_RESERVED_1};
    call.openStruct("baq") << text_.empty();
    if (!bus::AppendArrayInPlace(call, 'q', units(text))) call << text;
    call.closeStruct() << false;
    call.openStruct("bqx(baq)ay") << std::get<0>(in_) << std::get<1>(in_) << std::get<2>(in_) << std::get<3>(in_);
    if (!bus::AppendArrayInPlace(call, 'y', std::as_bytes(std::span(std::get<4>(in_))))) call << std::get<4>(in_);
    call.closeStruct() << Empty() << std::vector<bus::WireBuffer>{};
    proxy_->callMethod(call, [this](sdbus::MethodReply& /*answer*/, const sdbus::Error* /*refused by the bus*/) {
      SendAgain();
    });
  }

  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> proxy_;
  std::u16string text_;
  bus::WireVariant in_;
};

}  // namespace pw::hal::testing
