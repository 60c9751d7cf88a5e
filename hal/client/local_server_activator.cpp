// The local-server activator: a stand-in class factory per CLSID whose instances are bus proxies.
#include "local_server_activator.h"

#include <dlfcn.h>

#include <memory>
#include <string>

#include "bus_name.h"
#include "hal_proxy.h"
#include "platform/com/activation.h"
#include "platform/com/class_factory.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"

namespace pw::hal::bus {

namespace {

// libsystemd's bus object, reached through the bus library already loaded
// (as wire.cpp reaches it): sdbus-c++ keeps it to itself.
struct SdBusCalls {
  int (*create)(void** bus) = nullptr;
  int (*set_address)(void* bus, const char* address) = nullptr;
  int (*set_bus_client)(void* bus, int client) = nullptr;
  int (*start)(void* bus) = nullptr;
  void* (*unref)(void* bus) = nullptr;

  bool Complete() const { return create && set_address && set_bus_client && start && unref; }
};

const SdBusCalls& SdBus() {
  static const SdBusCalls calls = [] {
    SdBusCalls found;
    found.create = reinterpret_cast<decltype(found.create)>(::dlsym(RTLD_DEFAULT, "sd_bus_new"));
    found.set_address = reinterpret_cast<decltype(found.set_address)>(::dlsym(RTLD_DEFAULT, "sd_bus_set_address"));
    found.set_bus_client =
        reinterpret_cast<decltype(found.set_bus_client)>(::dlsym(RTLD_DEFAULT, "sd_bus_set_bus_client"));
    found.start = reinterpret_cast<decltype(found.start)>(::dlsym(RTLD_DEFAULT, "sd_bus_start"));
    found.unref = reinterpret_cast<decltype(found.unref)>(::dlsym(RTLD_DEFAULT, "sd_bus_unref"));
    return found;
  }();
  return calls;
}

// Whether a bus answers at `address`. sdbus-c++ (1.2) returns from a failed
// start at an address without releasing the bus object it made, one lost per
// failed activation; the address is tried first here with one that is always
// released. Without the bus library's calls the connection itself decides.
bool AddressAnswers(const std::string& address) {
  const SdBusCalls& sd = SdBus();
  if (!sd.Complete()) return true;
  void* raw = nullptr;
  if (sd.create(&raw) < 0) return false;
  const std::unique_ptr<void, void* (*)(void*)> bus(raw, sd.unref);
  return sd.set_address(raw, address.c_str()) >= 0 && sd.set_bus_client(raw, 1) >= 0 && sd.start(raw) >= 0;
}

std::unique_ptr<sdbus::IConnection> Connect() {
  const std::string address = BusAddress();
  if (address.empty()) return sdbus::createSystemBusConnection();
  if (!AddressAnswers(address)) return nullptr;
  return sdbus::createSessionBusConnectionWithAddress(address);
}

class LocalServerFactory final : public com::ComObject<com::IClassFactory> {
 public:
  explicit LocalServerFactory(std::string service) : service_(std::move(service)) {}

  com::HRESULT CreateInstance(com::IUnknown* outer, com::REFIID iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
    std::unique_ptr<sdbus::IConnection> connection;
    try {
      connection = Connect();
    } catch (const sdbus::Error&) {
      return com::RPC_E_DISCONNECTED;
    }
    if (connection == nullptr) return com::RPC_E_DISCONNECTED;
    com::ComPtr<HalProxy> proxy;
    const com::HRESULT hr = HalProxy::Create(std::move(connection), service_, proxy);
    if (com::FAILED(hr)) return hr;
    return proxy->QueryInterface(iid, object);
  }
  com::HRESULT LockServer(bool /*lock*/) override { return com::S_OK; }

 private:
  std::string service_;
};

}  // namespace

void InstallLocalServerActivator() {
  com::SetLocalServerActivator([](com::REFCLSID clsid, com::REFIID iid, void** object) -> com::HRESULT {
    registry::Key key;
    if (key.Open(registry::HKEY_CLASSES_ROOT, u"CLSID\\" + com::FormatGuidU16(clsid) + u"\\LocalServer32",
                 registry::KEY_READ) != win::ERROR_SUCCESS) {
      return com::REGDB_E_CLASSNOTREG;
    }
    auto factory = com::MakeObject<LocalServerFactory>(BusNameOf(clsid));
    return factory->QueryInterface(iid, object);
  });
}

}  // namespace pw::hal::bus
