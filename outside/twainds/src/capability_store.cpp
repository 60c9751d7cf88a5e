// The source's capabilities and their containers.
#include "capability_store.h"

#include <algorithm>
#include <cstring>

namespace pw::twainds {

using namespace twain;

namespace {

// Grows the buffer to fit and zero-fills any gap. The value is then copied in host byte order at
// `at`.
template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, T value) {
  if (bytes.size() < at + sizeof value) bytes.resize(at + sizeof value);
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The fraction is in 1/65536: Inches(8, 32768) is 8.5 inches.
std::uint32_t Inches(std::int32_t whole, std::uint16_t frac = 0) { return Fix32Item(whole, frac); }

}  // namespace

std::uint32_t Fix32Item(std::int32_t whole, std::uint16_t frac) {
  // The whole part is cut to 16 bits in the low half and the fraction goes in the high half.
  // Fix32Item(300) is 0x0000012C; Fix32Item(-1) puts 0xFFFF in the low half.
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(whole)) | static_cast<std::uint32_t>(frac) << 16;
}

// Unpacks that layout as a value scaled by 65536, with the whole part sign-extended. An 8.5 item
// gives 8 * 65536 + 32768 = 557056, and a -1 item gives -65536.
std::int64_t Fix32Value(std::uint32_t item) {
  const auto whole = static_cast<std::int16_t>(item & 0xFFFF);
  const auto frac = static_cast<std::uint16_t>(item >> 16);
  return static_cast<std::int64_t>(whole) * 65536 + frac;
}

void CapabilityStore::LoadDefaults() {
  // Clearing first drops every capability set or applied earlier, not just the defaults.
  caps_.clear();
  const auto number = [&](std::uint16_t cap, std::uint16_t type, std::uint32_t current,
                          std::vector<std::uint32_t> offered = {}, bool restricted = false) {
    Capability c;
    c.item_type = type;
    c.current = current;
    c.offered = std::move(offered);
    c.restricted = restricted;
    caps_[cap] = c;
  };
  number(CAP_INDICATORS, TWTY_BOOL, 1);
  number(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE, {TWSX_NATIVE, TWSX_MEMORY}, true);
  number(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES, {TWUN_INCHES, TWUN_PIXELS}, true);
  number(CAP_FEEDERENABLED, TWTY_BOOL, 1, {0, 1}, true);
  number(CAP_FEEDERLOADED, TWTY_BOOL, 1);
  number(CAP_AUTOMATICSENSEMEDIUM, TWTY_BOOL, 0);
  number(CAP_DUPLEXENABLED, TWTY_BOOL, 1);
  number(CAP_XFERCOUNT, TWTY_INT16, 0xFFFF);
  number(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, true);
  number(ICAP_COMPRESSION, TWTY_UINT16, TWCP_NONE, {TWCP_NONE}, true);
  std::vector<std::uint32_t> dpi;
  // The offered resolutions are stored as raw Fix32 items, and Apply compares items exactly. A
  // restricted resolution of 300 with any nonzero fraction is therefore refused.
  for (std::int32_t d : {100, 150, 200, 240, 300, 400, 600}) dpi.push_back(Fix32Item(d));
  number(ICAP_XRESOLUTION, TWTY_FIX32, Fix32Item(300), dpi, true);
  number(ICAP_YRESOLUTION, TWTY_FIX32, Fix32Item(300), dpi, true);
  number(ICAP_PHYSICALWIDTH, TWTY_FIX32, Inches(8, 32768));
  number(ICAP_PHYSICALHEIGHT, TWTY_FIX32, Inches(14));
  number(ICAP_MINIMUMWIDTH, TWTY_FIX32, Inches(1));
  number(ICAP_MINIMUMHEIGHT, TWTY_FIX32, Inches(1));
  number(ICAP_BITDEPTHREDUCTION, TWTY_UINT16, TWBR_THRESHOLD);
  number(ICAP_BRIGHTNESS, TWTY_FIX32, 0);
  number(ICAP_CONTRAST, TWTY_FIX32, 0);
  number(ICAP_THRESHOLD, TWTY_FIX32, Fix32Item(128));
}

Capability* CapabilityStore::Find(std::uint16_t cap) {
  const auto found = caps_.find(cap);
  // Gives nullptr for a capability never loaded, set or applied.
  return found == caps_.end() ? nullptr : &found->second;
}

void CapabilityStore::SetCurrent(std::uint16_t cap, std::uint16_t item_type, std::uint32_t value) {
  // Creates the capability when absent; its offered list and restriction are left as they were.
  Capability& c = caps_[cap];
  c.item_type = item_type;
  c.current = value;
}

std::optional<CapabilitySet> CapabilityStore::Decode(std::uint16_t con_type, const std::uint8_t* bytes,
                                                     std::size_t size) {
  CapabilitySet set;
  set.con_type = con_type;
  // Both string and number forms need at least the two item-type bytes.
  if (bytes == nullptr || size < 2) return std::nullopt;
  std::memcpy(&set.item_type, bytes, 2);
  const std::size_t element = ItemSize(set.item_type);
  if (con_type == TWON_ONEVALUE) {
    if (StringItemSize(set.item_type) != 0) {
      // A string is cut at its first zero byte, or at the given bytes or the type's size minus
      // one, whichever is smaller. No terminator is required.
      const std::size_t most = std::min(size - 2, StringItemSize(set.item_type) - 1);
      const void* end = std::memchr(bytes + 2, 0, most);
      const std::size_t length = end != nullptr ? static_cast<const std::uint8_t*>(end) - (bytes + 2) : most;
      set.text.assign(reinterpret_cast<const char*>(bytes + 2), length);
      return set;
    }
    if (element == 0 || size < 2 + element) return std::nullopt;
    std::memcpy(&set.item, bytes + 2, element);
    return set;
  }
  if (con_type == TWON_ARRAY) {
    // Array layout: type (2 bytes), count (4 bytes), then the items. A zero count marks the set
    // empty; otherwise only the first item is kept.
    if (element == 0 || size < 6) return std::nullopt;
    std::uint32_t count = 0;
    std::memcpy(&count, bytes + 2, 4);
    if (count == 0) {
      set.empty = true;
      return set;
    }
    if (size < 6 + element) return std::nullopt;
    std::memcpy(&set.item, bytes + 6, element);
    return set;
  }
  // Any other container type is not decoded.
  return std::nullopt;
}

std::uint16_t CapabilityStore::Apply(std::uint16_t cap, const CapabilitySet& set) {
  Capability* known = Find(cap);
  // Only a restricted capability checks the value against its offered list, and an empty set skips
  // the check. An unknown capability is created by the assignment below.
  if (known != nullptr && known->restricted && !set.empty &&
      std::find(known->offered.begin(), known->offered.end(), set.item) == known->offered.end()) {
    return TWCC_BADVALUE;
  }
  Capability& c = caps_[cap];
  c.item_type = set.item_type;
  c.current = set.item;
  c.text = set.text;
  c.empty = set.empty;
  return TWCC_SUCCESS;
}

std::vector<std::uint8_t> CapabilityStore::Encode(const Capability& cap, bool current_only, std::uint16_t* con_type) {
  std::vector<std::uint8_t> bytes;
  Put(bytes, 0, cap.item_type);
  const std::size_t string_size = StringItemSize(cap.item_type);
  // String types always go out as a one-value container, in a fixed-size zero-padded buffer. Text
  // is cut to leave at least one zero byte.
  if (string_size != 0) {
    *con_type = TWON_ONEVALUE;
    bytes.resize(2 + string_size, 0);
    std::memcpy(bytes.data() + 2, cap.text.data(), std::min(cap.text.size(), string_size - 1));
    return bytes;
  }
  const std::size_t element = ItemSize(cap.item_type);
  if (current_only || cap.offered.empty()) {
    *con_type = TWON_ONEVALUE;
    // The current value is written as a full four bytes, whatever the item type's size.
    Put(bytes, 2, cap.current);
    return bytes;
  }
  *con_type = TWON_ENUMERATION;
  // Enumeration layout: count at byte 2, current index at 6, default index at 10 (always 0), items
  // from byte 14, each `element` bytes wide. A current value missing from the offered list reports
  // index 0.
  const auto at = std::find(cap.offered.begin(), cap.offered.end(), cap.current);
  Put(bytes, 2, static_cast<std::uint32_t>(cap.offered.size()));
  Put(bytes, 6, static_cast<std::uint32_t>(at == cap.offered.end() ? 0 : at - cap.offered.begin()));
  Put(bytes, 10, std::uint32_t{0});
  bytes.resize(14 + element * cap.offered.size());
  // Each item copies the first `element` bytes of its stored 32-bit value.
  for (std::size_t i = 0; i < cap.offered.size(); ++i) std::memcpy(bytes.data() + 14 + i * element, &cap.offered[i], element);
  return bytes;
}

}  // namespace pw::twainds
