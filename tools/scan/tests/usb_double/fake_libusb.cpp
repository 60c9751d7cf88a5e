// A test double of libusb-1.0 linked into a test program: one PW5150 on a pretend bus, carried by a simulated scanner, that can be unplugged and plugged back, and a switch for a foreign holder of its interface.
//
// The program exports these functions (ENABLE_EXPORTS), so the engine driver it
// loads binds its libusb calls to them instead of the system's library.
#include "fake_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>

#include "platform/stillimage/device_file.h"
#include "platform/win_error.h"

// With C linkage and default visibility, the libusb names stay unmangled and exported from the
// test program. The engine driver's libusb calls then resolve to these definitions.
#define PW_FAKE_API extern "C" __attribute__((visibility("default")))

namespace pw::scan::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Holds the state of the single pretend bus. The mutex guards the serial, the carrier and the hold
// counters during transfers. Flags read without the lock are atomics.
struct FakeBus {
  std::mutex mutex;
  std::string serial;
  std::string carrier_path;
  std::unique_ptr<stillimage::DeviceFile> carrier;
  // While this is set, every claim on a live handle is refused as busy, as if another program held
  // the interface.
  std::atomic<bool> foreign{false};
  // Claims are refused as busy until the clock passes this tick count. NoteCommand sets it once
  // the image-read count reaches hold_after.
  std::atomic<std::int64_t> busy_until{0};  // steady-clock ticks
  std::uint32_t hold_after = 0;             // 0: none
  std::chrono::milliseconds hold{0};
  // Counts image-read commands since HoldAfterImageReads last reset it. It is compared with
  // hold_after only while a hold is armed.
  std::uint32_t image_reads = 0;
  // Counts every busy refusal for the life of the process and is never reset. Tests therefore
  // compare the value before and after.
  std::atomic<std::uint32_t> refused{0};
  // Each plug-in is another device of the bus; handles of earlier ones are dead.
  std::atomic<std::size_t> plugging{0};
  // Unplugging clears only this flag. Plugging back also bumps plugging, so handles from before
  // the unplug stay dead.
  std::atomic<bool> plugged{false};
};

// A function-local static exists before the first exported call, whichever libusb function the
// driver calls first.
FakeBus& Bus() {
  static FakeBus bus;
  return bus;
}

// Opaque objects of the pretend bus: only their addresses matter to callers.
// Device and handle n belong to the n-th plug-in (plug-ins beyond the last tag
// reuse it, as a real bus may reuse an address).
constexpr std::size_t kPluggings = 16;
// Only the addresses of these ints matter. Subtracting an array's base recovers the plug-in index
// from a device or handle pointer.
int g_context_tag, g_device_tags[kPluggings], g_handle_tags[kPluggings];
libusb_context* const kContext = reinterpret_cast<libusb_context*>(&g_context_tag);

// Plug-in numbers past the last tag are clamped. For example, plugging 20 maps to index 15, the
// same tag as plugging 15.
std::size_t Plugging() { return std::min(Bus().plugging.load(), kPluggings - 1); }
libusb_device* DeviceOf(std::size_t plugging) { return reinterpret_cast<libusb_device*>(&g_device_tags[plugging]); }
libusb_device_handle* HandleOf(std::size_t plugging) {
  return reinterpret_cast<libusb_device_handle*>(&g_handle_tags[plugging]);
}
// Recovers the index by pointer difference, so a pointer to g_device_tags[3] yields 3. Only
// pointers handed out by DeviceOf give a meaningful result.
std::size_t PluggingOf(const libusb_device* device) {
  return static_cast<std::size_t>(reinterpret_cast<const int*>(device) - g_device_tags);
}
std::size_t PluggingOf(const libusb_device_handle* handle) {
  return static_cast<std::size_t>(reinterpret_cast<const int*>(handle) - g_handle_tags);
}
// A handle still reaches the scanner only while that plug-in is the one on the bus.
bool Alive(const libusb_device_handle* handle) { return Bus().plugged && PluggingOf(handle) == Plugging(); }

// Declares three endpoints: two bulk endpoints with 512-byte packets and one interrupt endpoint
// with 8-byte packets.
const libusb_endpoint_descriptor kEndpoints[3] = {
    {7, LIBUSB_DT_ENDPOINT, 0x81, LIBUSB_TRANSFER_TYPE_BULK, 512, 0, 0, 0, nullptr, 0},
    {7, LIBUSB_DT_ENDPOINT, 0x02, LIBUSB_TRANSFER_TYPE_BULK, 512, 0, 0, 0, nullptr, 0},
    {7, LIBUSB_DT_ENDPOINT, 0x83, LIBUSB_TRANSFER_TYPE_INTERRUPT, 8, 0, 0, 0, nullptr, 0},
};
const libusb_interface_descriptor kSetting = {9, LIBUSB_DT_INTERFACE, 0, 0, 3, 0xFF, 0, 0, 0, kEndpoints, nullptr, 0};
const libusb_interface kInterface = {&kSetting, 1};
// This is non-const because libusb_get_active_config_descriptor hands out a plain pointer to it.
// The matching free call does nothing.
libusb_config_descriptor kConfig = {9, LIBUSB_DT_CONFIG, 32, 1, 1, 0, 0x80, 50, &kInterface, nullptr, 0};

// The carrier's device file, opened at the first transfer (the registry must hold it by then).
stillimage::DeviceFile* Carrier() {
  FakeBus& bus = Bus();
  // The carrier is opened lazily and then kept. On failure it stays empty and the caller reports
  // no device, so the next transfer tries again.
  if (!bus.carrier && stillimage::OpenDeviceFile(bus.carrier_path, bus.carrier) != win::ERROR_SUCCESS) return nullptr;
  return bus.carrier.get();
}

void NoteCommand(const unsigned char* data, int length) {
  FakeBus& bus = Bus();
  // Only 10-byte commands whose first byte is 0x28 and third byte is zero count. Nothing is
  // counted while hold_after is 0.
  if (length != 10 || data[0] != 0x28 || data[2] != 0x00 || bus.hold_after == 0) return;
  // The test is equality, so the hold starts only once. With hold_after 2 and a hold of 3000 ms,
  // the second image read makes claims busy for the next 3 s.
  if (++bus.image_reads == bus.hold_after) {
    bus.busy_until = (Clock::now() + bus.hold).time_since_epoch().count();
  }
}

// The string descriptors (libusb.h asks for them with a control transfer).
int StringDescriptor(std::uint8_t index, unsigned char* data, int length) {
  unsigned char reply[255] = {};
  int size = 0;
  // Index 0 returns the language list. Any other index returns the bus serial, whichever index was
  // asked for.
  if (index == 0) {
    const unsigned char languages[] = {4, LIBUSB_DT_STRING, 0x09, 0x04};
    std::memcpy(reply, languages, sizeof languages);
    size = sizeof languages;
  } else {
    const std::string& serial = Bus().serial;
    // Each character becomes a two-byte unit with a zero high byte. The serial "USB0001" gives 2 +
    // 7 × 2 = 16 bytes, including the header.
    size = static_cast<int>(2 + 2 * serial.size());
    reply[0] = static_cast<unsigned char>(size);
    reply[1] = LIBUSB_DT_STRING;
    for (std::size_t i = 0; i < serial.size(); ++i) reply[2 + 2 * i] = static_cast<unsigned char>(serial[i]);
  }
  // The reply is cut to the caller's buffer length, and the count of bytes copied is returned.
  size = std::min(size, length);
  std::memcpy(data, reply, static_cast<std::size_t>(size));
  return size;
}

}  // namespace

// Sets the serial and carrier path and drops any opened carrier, so the next transfer opens the
// new one. It then starts a new plug-in.
void PlugFakeUsbScanner(const std::string& serial, const std::string& carrier_path) {
  std::lock_guard lock(Bus().mutex);
  Bus().serial = serial;
  Bus().carrier_path = carrier_path;
  Bus().carrier.reset();
  ++Bus().plugging;
  Bus().plugged = true;
}

// The serial, carrier and plug-in number stay as they are. Meanwhile the device list is empty, and
// every open or transfer reports no device.
void UnplugFakeUsbScanner() {
  std::lock_guard lock(Bus().mutex);
  Bus().plugged = false;
}

// Keeps the serial and carrier but moves to a new plug-in number. The driver must list and open
// the device again, because old handles fail Alive.
void ReplugFakeUsbScanner() {
  std::lock_guard lock(Bus().mutex);
  ++Bus().plugging;
  Bus().plugged = true;
}

void SetForeignHolder(bool holds) { Bus().foreign = holds; }

// The image-read count restarts at zero, so the hold counts reads from this call onward. An
// image_reads value of 0 disables the hold.
void HoldAfterImageReads(std::uint32_t image_reads, std::chrono::milliseconds hold) {
  std::lock_guard lock(Bus().mutex);
  Bus().hold_after = image_reads;
  Bus().hold = hold;
  Bus().image_reads = 0;
}

std::uint32_t RefusedClaims() { return Bus().refused; }

}  // namespace pw::scan::testing

using pw::scan::testing::Bus;
using pw::scan::testing::Carrier;
using pw::scan::testing::Alive;
using pw::scan::testing::kContext;

PW_FAKE_API int LIBUSB_CALL libusb_init(libusb_context** context) {
  *context = kContext;
  return LIBUSB_SUCCESS;
}

// A two-slot calloc gives a null-terminated list that holds the current plug-in's device, or
// nothing while unplugged. The return value is the count, 1 or 0.
PW_FAKE_API ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list) {
  const bool plugged = Bus().plugged;
  *list = static_cast<libusb_device**>(std::calloc(2, sizeof(libusb_device*)));
  if (*list == nullptr) return LIBUSB_ERROR_NO_MEM;
  if (plugged) (*list)[0] = pw::scan::testing::DeviceOf(pw::scan::testing::Plugging());
  return plugged ? 1 : 0;
}

PW_FAKE_API void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int) { std::free(list); }

// Every device reports the same fixed identity. Serial index 3 leads the driver to
// StringDescriptor, which answers with the bus serial.
PW_FAKE_API int LIBUSB_CALL libusb_get_device_descriptor(libusb_device*, libusb_device_descriptor* descriptor) {
  std::memset(descriptor, 0, sizeof *descriptor);
  descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
  descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
  descriptor->idVendor = 0xF0E5;
  descriptor->idProduct = 0x5150;
  descriptor->bcdDevice = 0x0100;
  descriptor->iSerialNumber = 3;
  descriptor->bNumConfigurations = 1;
  return LIBUSB_SUCCESS;
}

PW_FAKE_API int LIBUSB_CALL libusb_open(libusb_device* device, libusb_device_handle** handle) {
  const std::size_t plugging = pw::scan::testing::PluggingOf(device);
  // A device from an earlier plug-in, or any device while unplugged, is refused as no device. A
  // handle carries the same index as its device.
  if (!Bus().plugged || plugging != pw::scan::testing::Plugging()) return LIBUSB_ERROR_NO_DEVICE;
  *handle = pw::scan::testing::HandleOf(plugging);
  return LIBUSB_SUCCESS;
}

PW_FAKE_API libusb_device* LIBUSB_CALL libusb_get_device(libusb_device_handle* handle) {
  return pw::scan::testing::DeviceOf(pw::scan::testing::PluggingOf(handle));
}

PW_FAKE_API void LIBUSB_CALL libusb_close(libusb_device_handle*) {}

PW_FAKE_API int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device*, libusb_config_descriptor** config) {
  *config = &pw::scan::testing::kConfig;
  return LIBUSB_SUCCESS;
}

PW_FAKE_API void LIBUSB_CALL libusb_free_config_descriptor(libusb_config_descriptor*) {}
PW_FAKE_API int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int) { return LIBUSB_SUCCESS; }
PW_FAKE_API int LIBUSB_CALL libusb_get_device_speed(libusb_device*) { return LIBUSB_SPEED_HIGH; }

PW_FAKE_API int LIBUSB_CALL libusb_get_configuration(libusb_device_handle*, int* configuration) {
  *configuration = 1;
  return LIBUSB_SUCCESS;
}

// A dead handle reports no device. Otherwise a foreign holder or an unexpired busy_until refuses
// the claim as busy and counts the refusal.
PW_FAKE_API int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* handle, int) {
  if (!Alive(handle)) return LIBUSB_ERROR_NO_DEVICE;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  if (Bus().foreign || now < Bus().busy_until) {
    ++Bus().refused;
    return LIBUSB_ERROR_BUSY;
  }
  return LIBUSB_SUCCESS;
}

PW_FAKE_API int LIBUSB_CALL libusb_release_interface(libusb_device_handle*, int) { return LIBUSB_SUCCESS; }

PW_FAKE_API int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint,
                                                 unsigned char* data, int length, int* transferred, unsigned int) {
  // Transfers share the carrier and the image-read counter, so each one runs under the bus mutex.
  std::lock_guard lock(Bus().mutex);
  *transferred = 0;
  if (!Alive(handle)) return LIBUSB_ERROR_NO_DEVICE;
  pw::stillimage::DeviceFile* carrier = Carrier();
  if (carrier == nullptr) return LIBUSB_ERROR_NO_DEVICE;
  std::size_t done = 0;
  std::uint32_t error = 0;
  // The IN bit of the endpoint address chooses a read from the carrier. Writes are commands, which
  // NoteCommand inspects before they are passed on.
  if ((endpoint & LIBUSB_ENDPOINT_IN) != 0) {
    error = carrier->Read(std::span<std::uint8_t>(data, static_cast<std::size_t>(length)), done);
  } else {
    pw::scan::testing::NoteCommand(data, length);
    error = carrier->Write(std::span<const std::uint8_t>(data, static_cast<std::size_t>(length)), done);
  }
  *transferred = static_cast<int>(done);
  // Any carrier error becomes an I/O error, while transferred still reports the bytes actually
  // moved.
  return error == pw::win::ERROR_SUCCESS ? LIBUSB_SUCCESS : LIBUSB_ERROR_IO;
}

PW_FAKE_API int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* handle, std::uint8_t request_type,
                                                    std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                                    unsigned char* data, std::uint16_t length, unsigned int) {
  if (!Alive(handle)) return LIBUSB_ERROR_NO_DEVICE;
  // String-descriptor requests are answered from the bus serial without the lock or the carrier.
  // All other control requests go to the carrier.
  if (request == LIBUSB_REQUEST_GET_DESCRIPTOR && (value >> 8) == LIBUSB_DT_STRING) {
    return pw::scan::testing::StringDescriptor(static_cast<std::uint8_t>(value & 0xFF), data, length);
  }
  std::lock_guard lock(Bus().mutex);
  pw::stillimage::DeviceFile* carrier = Carrier();
  if (carrier == nullptr) return LIBUSB_ERROR_NO_DEVICE;
  std::size_t done = 0;
  const pw::stillimage::ControlSetup setup{request_type, request, value, index};
  // A failed control request is reported as a pipe error. On success the byte count is returned,
  // as libusb_control_transfer does.
  if (carrier->Control(setup, std::span<std::uint8_t>(data, length), done) != pw::win::ERROR_SUCCESS) {
    return LIBUSB_ERROR_PIPE;
  }
  return static_cast<int>(done);
}

// Button reads are not part of these tests: the interrupt pipe refuses.
PW_FAKE_API libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int) {
  return static_cast<libusb_transfer*>(std::calloc(1, sizeof(libusb_transfer)));
}
PW_FAKE_API void LIBUSB_CALL libusb_free_transfer(libusb_transfer* transfer) { std::free(transfer); }
// Every submit fails as not supported, so no interrupt transfer is ever in flight and cancel finds
// nothing to cancel.
PW_FAKE_API int LIBUSB_CALL libusb_submit_transfer(libusb_transfer*) { return LIBUSB_ERROR_NOT_SUPPORTED; }
PW_FAKE_API int LIBUSB_CALL libusb_cancel_transfer(libusb_transfer*) { return LIBUSB_ERROR_NOT_FOUND; }
// Returns at once, because no transfer can be pending.
PW_FAKE_API int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context*, timeval*, int*) {
  return LIBUSB_SUCCESS;
}
