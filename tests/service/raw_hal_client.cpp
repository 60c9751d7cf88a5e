// The bus-level client of the running copy.
#include "raw_hal_client.h"

#include <unistd.h>

#include "bus_name.h"
#include "hal/coclasses.h"
#include "hal/kelhal.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"
#include "private_bus.h"

namespace pw::testing {

namespace bus = hal::bus;

// Starts from what ToWire writes for a null variant and sets its first field to true; Ui4 builds
// on this and overwrites only the type (field 1) and the value (field 2).
bus::WireVariant EmptyVariant() {
  bus::WireVariant empty;
  bus::ToWire(nullptr, empty);
  std::get<0>(empty) = true;
  return empty;
}

bus::WireVariant Ui4(std::uint32_t value) {
  bus::WireVariant variant = EmptyVariant();
  std::get<1>(variant) = com::VT_UI4;
  std::get<2>(variant) = value;
  return variant;
}

// Each client opens its own connection to the private bus, so two RawHalClient objects are two
// separate connections to the service, as the pacing and calibration tests need.
RawHalClient::RawHalClient()
    : connection_(sdbus::createSessionBusConnectionWithAddress(hal::service::PrivateBusAddress())) {}

// A fresh proxy for each call, on this client's connection, addressed to the first scanner
// coclass's bus name and the given object path.
std::unique_ptr<sdbus::IProxy> RawHalClient::Proxy(const std::string& path) {
  return sdbus::createProxy(*connection_, bus::BusNameOf(hal::kScannerCoclasses[0]), path);
}

std::pair<std::int32_t, std::string> RawHalClient::CreateInstance() {
  std::int32_t hr = 0;
  sdbus::ObjectPath path;
  Proxy(bus::kClassObjectPath)
      ->callMethod("CreateInstance")
      .onInterface(bus::kClassInterface)
      .withArguments(com::FormatGuid(hal::IKELHAL::kIid))
      .storeResultsTo(hr, path);
  return {hr, path};
}

std::int32_t RawHalClient::Control(const std::string& path, std::int32_t code, const std::u16string& text,
                                   std::vector<bus::WireBuffer> buffers, std::vector<bus::WireBuffer>* returned,
                                   const bus::WireVariant* in, std::u16string* text_out) {
  std::int32_t hr = 0;
  bus::WireBstr out;
  bus::WireVariant returned_out;
  std::vector<bus::WireBuffer> returned_buffers;
  // The text travels with its own emptiness flag. The third argument is true here and false in
  // SendControl, which expects no reply. The second variant is always empty, and the answer's
  // variant is received but dropped.
  Proxy(path)
      ->callMethod("Control")
      .onInterface(bus::kScannerInterface)
      .withArguments(code, bus::WireBstr{text.empty(), bus::UnitsOf(text)}, true, in ? *in : EmptyVariant(),
                     EmptyVariant(), buffers)
      .storeResultsTo(hr, out, returned_out, returned_buffers);
  if (returned != nullptr) *returned = std::move(returned_buffers);
  if (text_out != nullptr) *text_out = bus::TextOf(std::get<1>(out));
  return hr;
}

void RawHalClient::SendControl(const std::string& path, std::int32_t code, const std::vector<bus::WireBuffer>& buffers,
                               const std::u16string& text) {
  auto proxy = Proxy(path);
  auto call = proxy->createMethodCall(bus::kScannerInterface, "Control");
  call << code << bus::WireBstr{text.empty(), bus::UnitsOf(text)} << false << EmptyVariant() << EmptyVariant()
       << buffers;
  call.dontExpectReply();
  // Returns once the call is sent; no result or error of the call comes back to this client.
  proxy->callMethod(call);
}

std::int32_t RawHalClient::Lock(const std::string& path, std::uint32_t timeout_ms) {
  std::int32_t hr = 0;
  std::int32_t status = 0;
  Proxy(path)
      ->callMethod("LockScanner")
      .onInterface(bus::kScannerInterface)
      .withTimeout(std::uint64_t{timeout_ms} * 1000 + 10'000'000)
      .withArguments(static_cast<std::int32_t>(::getpid()), timeout_ms, true)
      .storeResultsTo(hr, status);
  return hr;
}

std::int32_t RawHalClient::Connect(const std::string& path) {
  const auto pid = Ui4(static_cast<std::uint32_t>(::getpid()));
  const std::int32_t hr = Control(path, 35, {}, {}, nullptr, &pid);
  // Code 14 runs only when code 35's result is not negative; otherwise code 35's failure is
  // returned.
  return hr < 0 ? hr : Control(path, 14);
}

}  // namespace pw::testing
