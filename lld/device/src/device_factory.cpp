// The factory through which Control makes the model's device object.
#include <atomic>

#include "lld/kel_base_lld.h"

namespace pw::lld {
namespace {

std::atomic<DeviceFactory> g_factory{nullptr};

}  // namespace

void SetDeviceFactory(DeviceFactory factory) { g_factory.store(factory); }

std::unique_ptr<CKELBaseLLD> CreateDeviceObject(std::u16string_view device_path) {
  const DeviceFactory factory = g_factory.load();
  return factory != nullptr ? factory(device_path) : nullptr;
}

}  // namespace pw::lld
