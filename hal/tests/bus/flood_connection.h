// A client connection that sends calls without waiting for their answers, as a flooding client does.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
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

// How long a test's call waits for its answer when it comes behind all that a
// flood keeps on the bus for the service: far past what that takes, also on a
// machine whose cores are all busy (the bus library's own default, 25 s, is not).
inline constexpr std::chrono::seconds kBehindAFlood(120);

// CreateInstance of copy 0's class on `connection`: its result, and the object's path in `path`.
inline std::int32_t CreateScannerObject(sdbus::IConnection& connection, sdbus::ObjectPath& path,
                                        std::chrono::microseconds timeout = kBehindAFlood) {
  auto factory = sdbus::createProxy(connection, bus::BusNameOf(kScannerCoclasses[0]), bus::kClassObjectPath);
  std::int32_t hr = 0;
  factory->callMethod("CreateInstance")
      .onInterface(bus::kClassInterface)
      .withTimeout(timeout)
      .withArguments(com::FormatGuid(IKELHAL::kIid))
      .storeResultsTo(hr, path);
  return hr;
}

class FloodConnection {
 public:
  FloodConnection() : connection_(sdbus::createSessionBusConnectionWithAddress(service::PrivateBusAddress())) {}

  // Makes the connection's object; false when it was not made, which it says
  // on stderr (a flood runs in a process of its own, whose exit code names no
  // cause). The service's "retry later" (its places for the account are
  // taken) is asked again, as a client does, until kBehindAFlood has passed.
  bool Create() {
    const auto until = std::chrono::steady_clock::now() + kBehindAFlood;
    for (;;) {
      sdbus::ObjectPath path;
      std::int32_t hr = 0;
      try {
        hr = CreateScannerObject(*connection_, path);
      } catch (const sdbus::Error& error) {
        std::fprintf(stderr, "a flood's object was not made: the bus answered %s: %s\n", error.getName().c_str(),
                     error.getMessage().c_str());
        return false;
      }
      if (hr == com::S_OK) {
        proxy_ = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]), path);
        return true;
      }
      if (hr != bus::kRetryLater || std::chrono::steady_clock::now() >= until) {
        std::fprintf(stderr, "a flood's object was not made: the service answered 0x%08X\n", static_cast<unsigned>(hr));
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Code 1 carrying `text` and `in`, its answer not waited for.
  void Send(const std::u16string& text, const bus::WireVariant& in = Empty()) {
    auto call = ControlCall(text, in);
    call.dontExpectReply();
    proxy_->callMethod(call);
  }
  // One call of `member` (CreateInstance on the class object, or a method of
  // the connection's object) with arguments of the right shape, sent without
  // asking for an answer.
  void SendWithoutAnswer(const std::string& member) {
    if (member == "CreateInstance") {
      if (factory_ == nullptr) {
        factory_ = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]), bus::kClassObjectPath);
      }
      auto call = factory_->createMethodCall(bus::kClassInterface, member);
      call << com::FormatGuid(IKELHAL::kIid);
      call.dontExpectReply();
      factory_->callMethod(call);
      return;
    }
    if (member == "Control") return Send({});
    auto call = proxy_->createMethodCall(bus::kScannerInterface, member);
    const bus::WireBstr none{true, {}};
    if (member == "LockScanner") {
      call << std::int32_t{1} << std::uint32_t{0} << false;
    } else if (member == "UnlockScanner") {
      call << false;
    } else if (member == "Read") {
      call << none << none << std::int32_t{6} << std::vector<bus::WireBuffer>{};
    }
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
      nowhere->callMethod("Release").onInterface(bus::kScannerInterface).withTimeout(kBehindAFlood).storeResultsTo(hr);
    } catch (const sdbus::Error&) {
      // The bus library's answer for a path without an object.
    }
  }
  // Code 1 with `text` and `in`, sent again at once whenever it is answered (or
  // refused, by the service or by the bus; a refusal at the call's pace may take
  // minutes), `outstanding` of them at a time;
  // on the connection's own thread until the process ends. `all_in` runs once
  // there when every call on its way has been read by the service: a call
  // sent behind them was answered by the service, and none of them was sent
  // again between that call's sending and its answer.
  void KeepSending(int outstanding, const std::u16string& text, const bus::WireVariant& in,
                   std::function<void()> all_in = {}) {
    text_ = text;
    in_ = in;
    all_in_ = std::move(all_in);
    for (int i = 0; i < outstanding; ++i) SendAgain();
    if (all_in_) SendMarker();
    // Answers come on the connection's thread, which alone sends from now on.
    connection_->enterEventLoopAsync();
  }

  // Calls of `member` sent as SendWithoutAnswer does, in rounds of
  // `per_round` that each end in a call answered once the service has read the
  // round; `rounds_ahead` rounds are kept on their way, so that the bus holds
  // that many for the service whatever its speed, and `read` runs (on the
  // connection's own thread, which alone sends from now on) as each round has
  // been read. Until the process ends.
  void KeepFlooding(const std::string& member, int per_round, int rounds_ahead, std::function<void()> read) {
    member_ = member;
    per_round_ = per_round;
    read_ = std::move(read);
    nowhere_ = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]),
                                  std::string(bus::kScannerPathPrefix) + "0");
    for (int i = 0; i < rounds_ahead; ++i) SendRound();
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
  // Code 1 carrying `text` and `in`. Its arrays go in one piece, as a client
  // in a hurry writes them (and as the stack's own client does): unit by unit,
  // the flood's own process took more of a busy machine than the service it floods.
  sdbus::MethodCall ControlCall(const std::u16string& text, const bus::WireVariant& in) {
    const auto units = [](const std::vector<std::uint16_t>& of) { return std::as_bytes(std::span(of)); };
    auto call = proxy_->createMethodCall(bus::kScannerInterface, "Control");
    const auto text_units = bus::UnitsOf(text);
    call << std::int32_t{KELHAL_CC_RESERVED_1};
    call.openStruct("baq") << text.empty();
    if (!bus::AppendArrayInPlace(call, 'q', units(text_units))) call << text_units;
    call.closeStruct() << false;
    call.openStruct("bqx(baq)ay") << std::get<0>(in) << std::get<1>(in) << std::get<2>(in) << std::get<3>(in);
    if (!bus::AppendArrayInPlace(call, 'y', std::as_bytes(std::span(std::get<4>(in))))) call << std::get<4>(in);
    call.closeStruct() << Empty() << std::vector<bus::WireBuffer>{};
    return call;
  }

  void SendAgain() {
    auto call = ControlCall(text_, in_);
    // Waited for as long as the service may take to answer at the call's pace,
    // so that only an answer or the bus's refusal sends it again.
    proxy_->callMethod(
        call,
        [this](sdbus::MethodReply& /*answer*/, const sdbus::Error* /*refused by the bus*/) {
          ++sent_again_;
          SendAgain();
        },
        std::chrono::minutes(10));
  }

  void SendMarker() {
    if (nowhere_ == nullptr) {
      nowhere_ = sdbus::createProxy(*connection_, bus::BusNameOf(kScannerCoclasses[0]),
                                    std::string(bus::kScannerPathPrefix) + "0");
    }
    auto marker = nowhere_->createMethodCall(bus::kScannerInterface, "Release");
    // Waited for as long as the calls before it may take to be read: at the
    // bus library's default (25 s), a busy machine timed every marker out and
    // sent the next behind the same queue, for ever.
    nowhere_->callMethod(
        marker,
        [this, sent_again = sent_again_](sdbus::MethodReply& /*answer*/, const sdbus::Error* error) {
          // The service's own answer for a path without an object; the bus's
          // refusal or a time-out says nothing of the calls before it.
          const bool read = error != nullptr && error->getName() == "org.freedesktop.DBus.Error.UnknownObject";
          if (read && sent_again == sent_again_) return std::exchange(all_in_, {})();
          SendMarker();
        },
        kBehindAFlood);
  }

  void SendRound() {
    for (int i = 0; i < per_round_; ++i) SendWithoutAnswer(member_);
    auto marker = nowhere_->createMethodCall(bus::kScannerInterface, "Release");
    nowhere_->callMethod(
        marker,
        [this](sdbus::MethodReply& /*answer*/, const sdbus::Error* error) {
          // The service's own answer for a path without an object; any other
          // (the bus's time-out) says nothing of whether the round was read.
          if (error == nullptr || error->getName() != "org.freedesktop.DBus.Error.UnknownObject") {
            std::fprintf(stderr, "a flood's round was not answered by the service: %s\n",
                         error != nullptr ? error->getName().c_str() : "an answer from an object");
            std::_Exit(4);
          }
          read_();
          SendRound();
        },
        kBehindAFlood);
  }

  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> proxy_;
  std::unique_ptr<sdbus::IProxy> nowhere_;
  std::string member_;
  int per_round_ = 0;
  std::function<void()> read_;
  std::unique_ptr<sdbus::IProxy> factory_;
  std::u16string text_;
  bus::WireVariant in_;
  std::function<void()> all_in_;
  // Calls KeepSending sent again, as each was answered or refused.
  std::uint64_t sent_again_ = 0;
};

}  // namespace pw::hal::testing
