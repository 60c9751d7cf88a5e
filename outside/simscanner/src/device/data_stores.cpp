// Register-like stores with the device's initial network values.
#include "device/data_stores.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "device/big_endian.h"

namespace pw::simscanner {

namespace {

constexpr std::uint8_t kNetwork = 0xA7;

// Puts the type in bits 16 to 23 and the qualifier in the low 16 bits, so each pair gets its own
// key.
std::uint32_t Key(std::uint8_t type, std::uint16_t qualifier) {
  return (static_cast<std::uint32_t>(type) << 16) | qualifier;
}

// Cuts the text to field - 1 bytes and zero-pads it, so at least one zero byte ends it. "PW5150"
// in a field of 14 gives 6 bytes followed by 8 zeros.
std::vector<std::uint8_t> Text(std::string_view text, std::size_t field) {
  std::vector<std::uint8_t> v(field, 0);
  std::memcpy(v.data(), text.data(), std::min(text.size(), field - 1));
  return v;
}

// Places three texts at offsets 0, 16 and 32 of a 48-byte block that starts zeroed.
std::vector<std::uint8_t> Addresses(std::string_view a, std::string_view b, std::string_view c) {
  std::vector<std::uint8_t> v(48, 0);
  std::memcpy(v.data(), a.data(), a.size());
  std::memcpy(v.data() + 16, b.data(), b.size());
  std::memcpy(v.data() + 32, c.data(), c.size());
  return v;
}

}  // namespace

DataStores::DataStores() { Reset(); }

// Drops every written register and profile, restores erased flash, and resets the flash cursor and
// direction, so all stored values and flash contents are restored.
void DataStores::Reset() {
  registers_.clear();
  profiles_.clear();
  flash_.assign(kFlashSize, 0xFF);  // erased flash
  flash_cursor_ = 0;
  // An empty direction means neither read nor write has happened yet, so the first access of
  // either kind starts at the cursor, which is 0.
  flash_writing_.reset();
  // Network values by type, as a factory-fresh unit answers them.
  registers_[Key(kNetwork, 1)] = {0x02, 0x00, 0x00, 0x51, 0x50, 0x01};  // wired MAC
  registers_[Key(kNetwork, 2)] = {1};                                    // DHCP on
  registers_[Key(kNetwork, 3)] = Addresses("0.0.0.0", "255.255.255.0", "0.0.0.0");
  registers_[Key(kNetwork, 4)] = Text("PW5150", 14);                     // device name
  registers_[Key(kNetwork, 6)] = {0, 0, 0, 0};
  registers_[Key(kNetwork, 9)] = std::vector<std::uint8_t>(64, 0);       // Wi-Fi key: none
  registers_[Key(kNetwork, 10)] = {0, 0, 0, 1};
  registers_[Key(kNetwork, 12)] = {0, 0, 0, 1};
  registers_[Key(kNetwork, 16)] = std::vector<std::uint8_t>(3820, 0);    // no Wi-Fi networks seen
  registers_[Key(kNetwork, 19)] = {0x02, 0x00, 0x00, 0x51, 0x50, 0x02};  // Wi-Fi MAC
  registers_[Key(kNetwork, 22)] = Addresses("0.0.0.0", "0.0.0.0", "0.0.0.0");
  registers_[Key(kNetwork, 23)] = std::vector<std::uint8_t>(33, 0);
}

const std::vector<std::uint8_t>* DataStores::Register(std::uint8_t type, std::uint16_t qualifier) const {
  const auto it = registers_.find(Key(type, qualifier));
  return it == registers_.end() ? nullptr : &it->second;
}

void DataStores::ReadRegister(std::uint8_t type, std::uint16_t qualifier, std::uint8_t* out,
                              std::uint32_t size) const {
  // Zeroes the buffer first, so an unknown register reads as all zeros, a shorter value is
  // zero-padded and a longer one is cut to size.
  std::memset(out, 0, size);
  if (const auto* value = Register(type, qualifier)) {
    std::memcpy(out, value->data(), std::min<std::size_t>(size, value->size()));
  }
}

void DataStores::WriteRegister(std::uint8_t type, std::uint16_t qualifier, const std::uint8_t* data,
                               std::uint32_t size) {
  // Creates the register if it is missing and replaces its whole length, so later reads see the
  // new size.
  registers_[Key(type, qualifier)].assign(data, data + size);
}

// out needs 12 bytes: profiles_.size(), kProfileListLimit and 1, each as a big-endian 32-bit
// value.
void DataStores::ProfileInfo(std::uint8_t* out) const {
  PutBe32(out, static_cast<std::uint32_t>(profiles_.size()));
  PutBe32(out + 4, kProfileListLimit);
  PutBe32(out + 8, 1);
}

void DataStores::ReadProfiles(std::uint8_t* out, std::uint32_t size) const {
  std::memset(out, 0, size);
  std::memcpy(out, profiles_.data(), std::min<std::size_t>(size, profiles_.size()));
}

bool DataStores::ReadFlash(std::uint8_t* out, std::uint32_t size) {
  // Switching from writing to reading rewinds to 0, while back-to-back reads continue where the
  // last one ended.
  if (flash_writing_.value_or(false)) flash_cursor_ = 0;
  flash_writing_ = false;
  // Comparing against the room left avoids overflowing cursor + size. An oversized read returns
  // false and leaves both the cursor and out untouched.
  if (size > kFlashSize - flash_cursor_) return false;
  std::memcpy(out, flash_.data() + flash_cursor_, size);
  flash_cursor_ += size;
  return true;
}

bool DataStores::WriteFlash(const std::uint8_t* data, std::uint32_t size) {
  // Mirrors ReadFlash: the first write after a read starts again at 0, and a write that does not
  // fit changes nothing.
  if (!flash_writing_.value_or(true)) flash_cursor_ = 0;
  flash_writing_ = true;
  if (size > kFlashSize - flash_cursor_) return false;
  std::memcpy(flash_.data() + flash_cursor_, data, size);
  flash_cursor_ += size;
  return true;
}

}  // namespace pw::simscanner
