// The local-server activator: a stand-in class factory per CLSID whose instances are bus proxies.
#include "local_server_activator.h"

#include <memory>
#include <string>

#include "bus_name.h"
#include "hal_proxy.h"
#include "platform/com/activation.h"
#include "platform/com/class_factory.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "stack_bus.h"

namespace pw::hal::bus {

namespace {

class LocalServerFactory final : public com::ComObject<com::IClassFactory> {
 public:
  explicit LocalServerFactory(std::string service) : service_(std::move(service)) {}

  // Each instance opens its own connection and hands it to HalProxy::Create; the caller's
  // reference comes from QueryInterface on the new proxy.
  com::HRESULT CreateInstance(com::IUnknown* outer, com::REFIID iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
    std::unique_ptr<sdbus::IConnection> connection;
    try {
      connection = ConnectToStackBus();
    } catch (const sdbus::Error&) {
      return com::RPC_E_DISCONNECTED;
    }
    if (connection == nullptr) return com::RPC_E_DISCONNECTED;
    com::ComPtr<HalProxy> proxy;
    const com::HRESULT hr = HalProxy::Create(std::move(connection), service_, proxy);
    if (com::FAILED(hr)) return hr;
    return proxy->QueryInterface(iid, object);
  }
  // Lock requests are accepted and ignored; the factory keeps no server in memory.
  com::HRESULT LockServer(bool /*lock*/) override { return com::S_OK; }

 private:
  std::string service_;
};

}  // namespace

void InstallLocalServerActivator() {
  com::SetLocalServerActivator([](com::REFCLSID clsid, com::REFIID iid, void** object) -> com::HRESULT {
    registry::Key key;
    // Only the key's existence is checked; nothing in it is read, and the class is reached by the
    // bus name made from its CLSID.
    if (key.Open(registry::HKEY_CLASSES_ROOT, u"CLSID\\" + com::FormatGuidU16(clsid) + u"\\LocalServer32",
                 registry::KEY_READ) != win::ERROR_SUCCESS) {
      return com::REGDB_E_CLASSNOTREG;
    }
    auto factory = com::MakeObject<LocalServerFactory>(BusNameOf(clsid));
    return factory->QueryInterface(iid, object);
  });
}

}  // namespace pw::hal::bus
