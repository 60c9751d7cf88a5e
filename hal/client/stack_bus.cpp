// A connection to the stack's bus that loses nothing when no bus answers.
#include "stack_bus.h"

#include <dlfcn.h>

#include <string>

#include <sdbus-c++/sdbus-c++.h>

#include "bus_name.h"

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
// failed connection; the address is tried first here with one that is always
// released. Without the bus library's calls the connection itself decides.
bool AddressAnswers(const std::string& address) {
  const SdBusCalls& sd = SdBus();
  if (!sd.Complete()) return true;
  void* raw = nullptr;
  if (sd.create(&raw) < 0) return false;
  const std::unique_ptr<void, void* (*)(void*)> bus(raw, sd.unref);
  return sd.set_address(raw, address.c_str()) >= 0 && sd.set_bus_client(raw, 1) >= 0 && sd.start(raw) >= 0;
}

}  // namespace

std::unique_ptr<sdbus::IConnection> ConnectToStackBus() {
  const std::string address = BusAddress();
  if (address.empty()) return sdbus::createSystemBusConnection();
  if (!AddressAnswers(address)) return nullptr;
  return sdbus::createSessionBusConnectionWithAddress(address);
}

}  // namespace pw::hal::bus
