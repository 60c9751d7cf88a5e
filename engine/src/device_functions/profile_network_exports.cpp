// The scan profile list and network value exports.
#include "device_functions/device_function.h"
#include "device_functions/network_value.h"
#include "nvm/locked_transfer.h"
#include "nvm/wire_fields.h"
#include "platform/export.h"
#include "pw5150/device_functions.h"
#include "transport/data_types.h"

using namespace pw::engine;
using namespace pw::engine::device_functions;

namespace {
// Qualifiers of data type 0xA6.
constexpr std::uint16_t kProfileInfo = 0;
// Qualifier that reads or writes the list itself.
constexpr std::uint16_t kProfileList = 1;
// Qualifier that clears the list; InitializeScanProfileList sends it with kProfileInitializeSize
// zero bytes.
constexpr std::uint16_t kProfileInitialize = 2;
constexpr std::uint32_t kProfileInitializeSize = 8;
// Three 4-byte numbers at offsets 0, 4 and 8 of the info reply, swapped into host order after the
// read.
constexpr pw::engine::nvm::WireField kProfileInfoFields[] = {{0, 4}, {4, 4}, {8, 4}};
}  // namespace

// Sends 8 zero bytes of data type kProfileList with qualifier 2, so the body needs no buffer from
// the caller.
PW_EXPORT int PW_STDCALL InitializeScanProfileList() {
  ExportFrame frame("InitializeScanProfileList");
  return RunDeviceFunction(frame, [](const Device& device) {
    const std::uint8_t zeros[kProfileInitializeSize] = {};
    return nvm::LockedSendOrRecord(device.io, zeros, kProfileInitializeSize, data_type::kProfileList,
                                   kProfileInitialize);
  });
}

PW_EXPORT int PW_STDCALL ReadScanProfileListInfo(pw5150::ScanProfileListInfo* info) {
  ExportFrame frame("ReadScanProfileListInfo");
  return RunDeviceFunction(frame, info, [&](const Device& device) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(info);
    // Reads sizeof *info bytes straight into the caller's struct with qualifier 0; on a failed
    // read it returns before swapping, so no field has been converted.
    if (!nvm::LockedReadOrRecord(device.io, bytes, sizeof *info, data_type::kProfileList, kProfileInfo)) return false;
    // Only the three fields in kProfileInfoFields are turned to host order; any other bytes stay
    // as the device sent them.
    nvm::SwapWireFields(bytes, kProfileInfoFields);
    return true;
  });
}

// The caller's size goes unchanged into the read with qualifier 1.
PW_EXPORT int PW_STDCALL ReadScanProfileList(void* buffer, std::uint32_t size) {
  ExportFrame frame("ReadScanProfileList");
  return RunDeviceFunction(frame, buffer, [&](const Device& device) {
    return nvm::LockedReadOrRecord(device.io, static_cast<std::uint8_t*>(buffer), size, data_type::kProfileList,
                                   kProfileList);
  });
}

// Mirrors ReadScanProfileList: the data is sent as given, with no byte swapping here.
PW_EXPORT int PW_STDCALL WriteScanProfileList(const void* data, std::uint32_t size) {
  ExportFrame frame("WriteScanProfileList");
  return RunDeviceFunction(frame, data, [&](const Device& device) {
    return nvm::LockedSendOrRecord(device.io, static_cast<const std::uint8_t*>(data), size, data_type::kProfileList,
                                   kProfileList);
  });
}

// The type and length are passed through unchanged to WriteNetworkValueTo, which does the
// transfer.
PW_EXPORT int PW_STDCALL WriteNetworkValue(std::uint16_t type, std::uint32_t length, const void* data) {
  ExportFrame frame("WriteNetworkValue");
  return RunDeviceFunction(frame, data, [&](const Device& device) {
    return WriteNetworkValueTo(device.io, type, length, static_cast<const std::uint8_t*>(data));
  });
}

// Read counterpart of WriteNetworkValue, through ReadNetworkValueFrom.
PW_EXPORT int PW_STDCALL ReadNetworkValue(std::uint16_t type, std::uint32_t length, void* buffer) {
  ExportFrame frame("ReadNetworkValue");
  return RunDeviceFunction(frame, buffer, [&](const Device& device) {
    return ReadNetworkValueFrom(device.io, type, length, static_cast<std::uint8_t*>(buffer));
  });
}
