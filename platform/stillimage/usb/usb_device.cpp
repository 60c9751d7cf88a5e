// Finding, opening, caching and claiming real scanners through libusb.
#include "usb_device.h"

#include <chrono>
#include <libusb.h>
#include <thread>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "platform/win_error.h"
#include "usb_error_map.h"

namespace pw::platform::stillimage::usb {

namespace {

std::mutex cache_mutex;
std::vector<std::shared_ptr<UsbDevice>>& Cache() {
  static std::vector<std::shared_ptr<UsbDevice>> cache;
  return cache;
}

// The serial-number string descriptor in the device's first language. The
// descriptor is outside input: its length byte must fit what arrived and be even.
std::u16string ReadSerial(libusb_device_handle* handle, std::uint8_t index) {
  if (index == 0) return {};
  unsigned char buffer[255];
  std::uint16_t language = 0;
  int got = libusb_get_string_descriptor(handle, 0, 0, buffer, sizeof buffer);
  if (got >= 4 && buffer[1] == LIBUSB_DT_STRING && buffer[0] >= 4) {
    language = static_cast<std::uint16_t>(buffer[2] | (buffer[3] << 8));
  }
  got = libusb_get_string_descriptor(handle, index, language, buffer, sizeof buffer);
  if (got < 2 || buffer[1] != LIBUSB_DT_STRING || buffer[0] > got || buffer[0] < 2 || (buffer[0] & 1) != 0) {
    return {};
  }
  std::u16string serial;
  for (int i = 2; i + 1 < buffer[0]; i += 2) {
    serial.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
  }
  return serial;
}

struct ConfigHolder {
  libusb_config_descriptor* config = nullptr;
  ~ConfigHolder() {
    if (config != nullptr) libusb_free_config_descriptor(config);
  }
};

struct DeviceListHolder {
  libusb_device** list = nullptr;
  ~DeviceListHolder() {
    if (list != nullptr) libusb_free_device_list(list, 1);
  }
};

struct HandleHolder {
  libusb_device_handle* handle = nullptr;
  ~HandleHolder() {
    if (handle != nullptr) libusb_close(handle);
  }
};

// A handle cached before an unplug stays open but dead, and a replugged scanner
// comes back as another device of the bus: the cached one is still the scanner
// only while the bus still lists its device. Unknown (no list): keep it.
bool StillOnTheBus(libusb_context* context, libusb_device_handle* handle) {
  DeviceListHolder devices;
  const ssize_t count = libusb_get_device_list(context, &devices.list);
  if (count < 0) return true;
  libusb_device* own = libusb_get_device(handle);
  for (ssize_t i = 0; i < count; ++i) {
    if (devices.list[i] == own) return true;
  }
  return false;
}

}  // namespace

libusb_context* Context() {
  // Lives as long as the process: device files of static objects may outlive main.
  static libusb_context* const context = [] {
    libusb_context* made = nullptr;
    return libusb_init(&made) == LIBUSB_SUCCESS ? made : nullptr;
  }();
  return context;
}

UsbDevice::~UsbDevice() {
  if (handle_ != nullptr) libusb_close(handle_);
}

std::uint32_t UsbDevice::Get(const UsbAddress& address, std::shared_ptr<UsbDevice>& device) {
  // The whole lookup, including the bus scan and every open, runs under the cache lock, so two
  // threads asking for one address cannot both open and cache it. The cache holds at most one
  // entry per address, because a device is pushed only after the scan of the cache found none.
  std::lock_guard lock(cache_mutex);
  libusb_context* context = Context();
  auto& cache = Cache();
  for (auto at = cache.begin(); at != cache.end(); ++at) {
    if ((*at)->address_ != address) continue;
    // With no context the bus cannot be listed, so a cached entry is returned unchecked. Erasing
    // invalidates the iterator, hence the immediate break.
    if (context != nullptr && !StillOnTheBus(context, (*at)->handle_)) {
      cache.erase(at);  // unplugged since: look for it anew below
      break;
    }
    device = *at;
    return win::ERROR_SUCCESS;
  }
  if (context == nullptr) return win::ERROR_DEVICE_NOT_CONNECTED;

  DeviceListHolder devices;
  const ssize_t count = libusb_get_device_list(context, &devices.list);
  if (count < 0) return LibusbErrorToWin(static_cast<int>(count));
  // Holds the last reason a device of the right vendor and product was rejected. If none matched,
  // it stays not-connected. A serial mismatch leaves it unchanged. For example, one matching
  // device that fails to open with LIBUSB_ERROR_ACCESS makes Get return ERROR_ACCESS_DENIED.
  std::uint32_t result = win::ERROR_DEVICE_NOT_CONNECTED;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* candidate = devices.list[i];
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(candidate, &descriptor) != LIBUSB_SUCCESS ||
        descriptor.idVendor != address.vendor_id || descriptor.idProduct != address.product_id) {
      continue;
    }
    HandleHolder opened;
    if (const int error = libusb_open(candidate, &opened.handle); error != LIBUSB_SUCCESS) {
      // Remember why a device of the model could not be looked at.
      result = LibusbErrorToWin(error);
      continue;
    }
    // The serial can be read only through an open handle, so every device of the model is opened
    // first. On a mismatch, HandleHolder closes the handle at the continue.
    std::u16string serial = ReadSerial(opened.handle, descriptor.iSerialNumber);
    if (platform::Utf16ToUtf8(serial).value_or(std::string()) != address.serial) continue;

    ConfigHolder config;
    if (libusb_get_active_config_descriptor(candidate, &config.config) != LIBUSB_SUCCESS) {
      result = win::ERROR_GEN_FAILURE;
      continue;
    }
    auto made = std::make_shared<UsbDevice>(Token());
    // The scanner's function is the first interface with a bulk pipe each way.
    for (int n = 0; n < config.config->bNumInterfaces && made->bulk_in_ == 0; ++n) {
      const libusb_interface& interface = config.config->interface[n];
      if (interface.num_altsetting < 1) continue;
      const libusb_interface_descriptor& setting = interface.altsetting[0];
      std::uint8_t bulk_in = 0, bulk_out = 0, interrupt_in = 0;
      for (int e = 0; e < setting.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
        const int type = endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
        const bool in = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
        // The first endpoint of each kind wins. The transfer type comes from the low bits of
        // bmAttributes, and the direction comes from the IN bit of the address.
        if (type == LIBUSB_TRANSFER_TYPE_BULK && in && bulk_in == 0) bulk_in = endpoint.bEndpointAddress;
        if (type == LIBUSB_TRANSFER_TYPE_BULK && !in && bulk_out == 0) bulk_out = endpoint.bEndpointAddress;
        if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in && interrupt_in == 0) {
          interrupt_in = endpoint.bEndpointAddress;
        }
      }
      if (bulk_in != 0 && bulk_out != 0) {
        made->interface_ = setting.bInterfaceNumber;
        made->bulk_in_ = bulk_in;
        made->bulk_out_ = bulk_out;
        made->interrupt_in_ = interrupt_in;
      }
    }
    // bulk_in_ is set only together with bulk_out_, so this one test covers both.
    if (made->bulk_in_ == 0) {
      result = win::ERROR_GEN_FAILURE;
      continue;
    }
    // Lets the later claim succeed even when a kernel driver is bound to the interface: libusb
    // detaches it on claim and reattaches it on release.
    libusb_set_auto_detach_kernel_driver(opened.handle, 1);
    made->address_ = address;
    // Taking the handle out of the holder keeps its destructor from closing it. From here the
    // UsbDevice destructor owns it.
    made->handle_ = std::exchange(opened.handle, nullptr);
    made->descriptor_ = {descriptor.idVendor, descriptor.idProduct, descriptor.bcdDevice};
    made->speed_ = SpeedFromLibusb(libusb_get_device_speed(candidate));
    made->serial_ = std::move(serial);
    Cache().push_back(made);
    device = std::move(made);
    return win::ERROR_SUCCESS;
  }
  return result;
}

// Opens and caches the device as a side effect, so a later Get for this address reuses it. Not
// connected reads as NotPresent. Any other failure, such as access denied, reads as Problem.
NodeStatus UsbDevice::Probe(const UsbAddress& address) {
  std::shared_ptr<UsbDevice> device;
  const std::uint32_t error = Get(address, device);
  if (error == win::ERROR_SUCCESS) return NodeStatus::Started;
  return error == win::ERROR_DEVICE_NOT_CONNECTED ? NodeStatus::NotPresent : NodeStatus::Problem;
}

// Matches by pointer. Files already holding the shared_ptr keep using the object; only later Get
// calls stop seeing it.
void UsbDevice::MarkGone() {
  std::lock_guard lock(cache_mutex);
  auto& cache = Cache();
  std::erase_if(cache, [this](const std::shared_ptr<UsbDevice>& cached) { return cached.get() == this; });
}

// The count is per UsbDevice and so shared by every device file of this address in the process.
// For example, two files claiming give 2, and after one releases, the interface stays claimed at
// 1.
std::uint32_t UsbDevice::Claim(std::uint32_t wait_ms) {
  std::lock_guard lock(claim_mutex_);
  if (claims_ > 0) {
    ++claims_;
    return win::ERROR_SUCCESS;
  }
  // The deadline is fixed once. A wait_ms of 0 allows a single attempt. Retries come every 10 ms,
  // so wait_ms 50 gives roughly five or six attempts.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int error = libusb_claim_interface(handle_, interface_);
    if (error == LIBUSB_SUCCESS) {
      claims_ = 1;
      return win::ERROR_SUCCESS;
    }
    // Another process holds the interface for its own exchange; it lets go
    // when that ends.
    if (error != LIBUSB_ERROR_BUSY || std::chrono::steady_clock::now() >= give_up) {
      // A device gone from the bus is dropped from the cache here, so the next Get scans for it
      // anew.
      if (error == LIBUSB_ERROR_NO_DEVICE) MarkGone();
      return LibusbErrorToWin(error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void UsbDevice::Release() {
  std::lock_guard lock(claim_mutex_);
  // A Release with no claim outstanding is ignored. The interface is released only when the count
  // reaches 0.
  if (claims_ > 0 && --claims_ == 0) libusb_release_interface(handle_, interface_);
}

}  // namespace pw::platform::stillimage::usb
