// The client-side IKELHAL proxy: marshalling, buffer attachments, time-outs.
#include "hal_proxy.h"

#include <cstdint>
#include <limits>

#include "buffer_files.h"
#include "bus_name.h"
#include "connection_points_enum.h"
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "platform/com/bstr.h"
#include "wire.h"

namespace pw::hal::bus {

namespace {

// No time-out: the client learns from the bus that the service has gone.
constexpr std::uint64_t kNoTimeout = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kLockMarginUsec = 5'000'000;
constexpr DWORD kInfinite = 0xFFFFFFFF;
constexpr std::u16string_view kNoMetaBuffer = u"None";

std::vector<WireBuffer> Attach(std::initializer_list<std::u16string> names) {
  std::vector<WireBuffer> buffers;
  for (const auto& name : names) {
    if (name.empty() || name == kNoMetaBuffer) continue;
    if (auto buffer = ExportBuffer(name, 0)) buffers.push_back(std::move(*buffer));
  }
  return buffers;
}

// What a call that the bus did not carry through answers.
com::HRESULT TransportFailure(const sdbus::Error& error) {
  // The bus refused the call before the service saw it, for want of room on
  // the way (another client's flood fills it): nothing was done, and the call
  // may be sent again, as to a busy service.
  if (error.getName() == "org.freedesktop.DBus.Error.LimitsExceeded") return kRetryLater;
  return com::RPC_E_DISCONNECTED;
}

std::u16string Text(BSTR text) { return text == nullptr ? std::u16string() : std::u16string(text, com::SysStringLen(text)); }

}  // namespace

com::HRESULT HalProxy::Create(std::unique_ptr<sdbus::IConnection> connection, const std::string& service,
                              com::ComPtr<HalProxy>& proxy) {
  std::int32_t hr = com::RPC_E_DISCONNECTED;
  sdbus::ObjectPath path;
  try {
    auto factory = sdbus::createProxy(*connection, service, kClassObjectPath);
    factory->callMethod("CreateInstance")
        .onInterface(kClassInterface)
        .withTimeout(kNoTimeout)
        .withArguments(com::FormatGuid(IKELHAL::kIid))
        .storeResultsTo(hr, path);
  } catch (const sdbus::Error& error) {
    return TransportFailure(error);
  }
  if (com::FAILED(hr)) return hr;
  proxy = com::MakeObject<HalProxy>(std::move(connection), service, path);
  return com::S_OK;
}

HalProxy::HalProxy(std::unique_ptr<sdbus::IConnection> connection, const std::string& service, const std::string& path)
    : connection_(std::move(connection)),
      proxy_(sdbus::createProxy(*connection_, service, path)),
      events_(com::MakeObject<HalEventsPoint>(this)) {}

HalProxy::~HalProxy() {
  events_->Detach();
  try {
    std::int32_t hr = 0;
    proxy_->callMethod("Release").onInterface(kScannerInterface).storeResultsTo(hr);
  } catch (const sdbus::Error&) {
    // The service has gone already; closing the connection releases the rest.
  }
}

HRESULT HalProxy::LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
  const std::uint64_t timeout =
      dwTimeout == kInfinite ? kNoTimeout : static_cast<std::uint64_t>(dwTimeout) * 1000 + kLockMarginUsec;
  return CallWithStatus("LockScanner", timeout, lpStatus, static_cast<std::int32_t>(lPID),
                        static_cast<std::uint32_t>(dwTimeout), lpStatus != nullptr);
}

HRESULT HalProxy::UnlockScanner(LONG* lpStatus) {
  return CallWithStatus("UnlockScanner", kNoTimeout, lpStatus, lpStatus != nullptr);
}

template <typename... Args>
HRESULT HalProxy::CallWithStatus(const char* method, std::uint64_t timeout, LONG* lpStatus, const Args&... args) {
  std::int32_t hr = com::RPC_E_DISCONNECTED;
  std::int32_t status = 0;
  std::lock_guard lock(call_lock_);
  try {
    proxy_->callMethod(method).onInterface(kScannerInterface).withTimeout(timeout).withArguments(args...).storeResultsTo(
        hr, status);
  } catch (const sdbus::Error& error) {
    return TransportFailure(error);
  }
  if (lpStatus != nullptr) *lpStatus = status;
  return hr;
}

HRESULT HalProxy::Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) {
  WireVariant in;
  WireVariant out;
  // Types the system does not pass never leave the process.
  if (com::FAILED(ToWire(pvBufIn, in)) || com::FAILED(ToWire(pvBufOut, out))) return com::DISP_E_BADVARTYPE;
  std::vector<WireBuffer> buffers;
  // Decided on the command byte alone, as the service decides it.
  if (const std::int32_t command = CommandOf(lCC);
      command == KELHAL_CC_ALLOCATEVBUFF || command == KELHAL_CC_RELEASEVBUFF) {
    buffers = Attach({DocumentValue(strXMLIn, kXPathMmfName)});
  }
  std::int32_t hr = com::RPC_E_DISCONNECTED;
  WireBstr text_out;
  WireVariant returned_out;
  std::vector<WireBuffer> returned;
  {
    std::lock_guard lock(call_lock_);
    try {
      proxy_->callMethod("Control")
          .onInterface(kScannerInterface)
          .withTimeout(kNoTimeout)
          .withArguments(static_cast<std::int32_t>(lCC), ToWire(strXMLIn), strXMLOut != nullptr, in, out, buffers)
          .storeResultsTo(hr, text_out, returned_out, returned);
    } catch (const sdbus::Error& error) {
      return TransportFailure(error);
    }
  }
  // An out-parameter: whatever the caller left in it is not ours to free.
  if (strXMLOut != nullptr) *strXMLOut = FromWire(text_out);
  if (pvBufOut != nullptr && std::get<0>(returned_out)) FromWire(returned_out, pvBufOut);
  for (const auto& buffer : returned) {
    com::ComPtr<vbuffer::IVBuffer> keep;
    if (com::SUCCEEDED(ImportBuffer(buffer, 0, 1, keep))) returned_.push_back(std::move(keep));
  }
  return hr;
}

HRESULT HalProxy::Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
  const auto buffers = Attach({Text(strMMRasterName), Text(strMMMetaData)});
  std::int32_t hr = com::RPC_E_DISCONNECTED;
  std::lock_guard lock(call_lock_);
  try {
    proxy_->callMethod("Read")
        .onInterface(kScannerInterface)
        .withTimeout(kNoTimeout)
        .withArguments(ToWire(strMMRasterName), ToWire(strMMMetaData), static_cast<std::int32_t>(lSessionBoundary),
                       buffers)
        .storeResultsTo(hr);
  } catch (const sdbus::Error& error) {
    return TransportFailure(error);
  }
  return hr;
}

com::HRESULT HalProxy::EnumConnectionPoints(com::IEnumConnectionPoints** points) {
  if (points == nullptr) return com::E_POINTER;
  // The one outgoing interface, IKELHALEvents.
  *points = com::MakeObject<ConnectionPointsEnum>(
                std::vector<com::ComPtr<com::IConnectionPoint>>{com::ComPtr<com::IConnectionPoint>(events_.Get())})
                .Detach();
  return com::S_OK;
}

com::HRESULT HalProxy::FindConnectionPoint(com::REFIID iid, com::IConnectionPoint** point) {
  if (point == nullptr) return com::E_POINTER;
  *point = nullptr;
  if (iid != IKELHALEvents::kIid) return com::CONNECT_E_NOCONNECTION;
  *point = events_.Get();
  events_->AddRef();
  return com::S_OK;
}

}  // namespace pw::hal::bus
