// The host's device list.
#include "devices/device_list.h"

#include <cstring>

#include "devices/model_names.h"
#include "devices/sti_device_list.h"
#include "host/host_calls.h"
#include "state/driver_state.h"
#include "support/util/c_locale.h"

namespace pw::isis {
namespace {

// The digits from the twelfth character on (after "\\.\Usbscan"), at most
// nine of them, so a long name never overflows; 0 when there are none.
std::uint32_t PortNumber(const std::string& port_name) {
  // Skips the first 11 characters, the "\\.\Usbscan" prefix that GetStiDeviceList builds, and
  // reads the digits that follow, stopping at the first non-digit. For "\\.\Usbscan12" the number
  // goes 1, then 12. The nine-digit cap keeps the value below 10^9, which fits in 32 bits.
  std::uint32_t number = 0;
  for (std::size_t i = 11, n = 0; i < port_name.size() && n < 9; ++i, ++n) {
    if (port_name[i] < '0' || port_name[i] > '9') break;
    number = number * 10 + static_cast<std::uint32_t>(port_name[i] - '0');
  }
  return number;
}

template <std::size_t N>
std::string Field(const char (&text)[N]) {
  // strnlen never reads past the N bytes of the array, so a field filled to the end without a
  // terminator still gives at most N characters.
  return std::string(text, strnlen(text, N));
}

}  // namespace

std::string DeviceEntryText(const std::string& port_name) {
  const DriverState& state = State();
  std::string vendor, model, firmware;
  // A nonzero CvInterface takes the identity from CvAbility; otherwise it comes from the engine's
  // Ability record.
  if (state.Engine.CvInterface != 0) {
    vendor = Field(state.CvAbility.VendorName);
    model = Field(state.CvAbility.ModelName);
    firmware = Field(state.CvAbility.FirmwareVersion);
  } else {
    vendor = Field(state.Ability.Vendor);
    model = Field(state.Ability.Model);
    firmware = Field(state.Ability.FirmwareVersion);
  }
  // Each field is both padded and cut to its width, so the identity is always 8 + 16 + 4 = 28
  // characters, however long or short the names are.
  const std::string identity =
      support::FormatStringC("%-8.8s%-16.16s%-4.4s", vendor.c_str(), model.c_str(), firmware.c_str());
  // For port "\\.\Usbscan3" the text starts "USB  ID#3 - ", which is 12 characters, and then the
  // 28-character identity follows, 40 characters in all.
  std::string text = support::FormatStringC("USB  ID#%1u - %s", PortNumber(port_name), identity.c_str());
  // Keeps at most kDeviceEntrySize - 1 = 49 characters.
  if (text.size() >= kDeviceEntrySize) text.resize(kDeviceEntrySize - 1);
  return text;
}

std::int32_t ListStiDevices(std::int32_t counting, HostRecord* /*host*/, std::uint32_t constraint_id,
                            std::uint32_t& index, std::uint32_t& listed) {
  const auto devices = GetStiDeviceList();
  // A missing or empty list returns 0 and leaves index and listed unchanged.
  if (!devices || devices->empty()) return 0;
  const std::vector<std::string> names = ModelNames();
  bool matched = false;
  for (const StiDeviceRecord& device : *devices) {
    if (!MatchesModelName(device.description, names)) continue;
    matched = true;
    // The counting form counts every matching device, duplicates included, so its count can be
    // larger than the number of entries the listing form writes.
    if (counting != 0) {
      ++index;
      continue;
    }
    const std::string text = DeviceEntryText(device.port_name);
    bool known = false;
    // An entry is taken as already listed when one of the first `listed` entries of tag 1537
    // starts with this text. Devices that give the same port number and identity are therefore
    // written only once.
    for (std::uint32_t i = 0; i < listed && !known; ++i) {
      known = ListEntry(1537, static_cast<std::uint16_t>(i)).compare(0, text.size(), text) == 0;
    }
    if (known) continue;
    // `index` is the slot in the constraint and `listed` is the number of entries written so far,
    // so the duplicate check on the next device also sees this one.
    SetTextEntry(constraint_id, static_cast<std::uint16_t>(index), text);
    ++index;
    ++listed;
  }
  // Returns 1 when any device matched, even if each of them was skipped as a duplicate.
  return matched ? 1 : 0;
}

}  // namespace pw::isis
