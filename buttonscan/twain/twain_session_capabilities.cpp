// TwainSession: capabilities read and set through global-memory containers.
#include <cstring>

#include "container_reader.h"
#include "platform/memory/global_memory.h"
#include "session_result.h"
#include "twain_session.h"
#include "unit_conversion.h"

namespace pw::qppw5150 {

using namespace twain;
namespace gm = platform::memory;

namespace {

// SetValue allocates this size for both a one-value container and a one-item array.
constexpr std::size_t kSetBlockSize = sizeof(TW_RANGE);  // 22 bytes hold every one-item container

// The item's bytes for a set, or false for an item type that cannot be sent.
bool EncodeItem(std::uint16_t item_type, TwainFix32 value, std::uint32_t* item) {
  // Integer types take ToInt32, which rounds a fixed value. The signed types are sign-extended and
  // the unsigned ones masked, so Plain(-1) gives 0xFFFFFFFF for TWTY_INT8 but 0xFF for TWTY_UINT8.
  // TWTY_BOOL looks at the raw value, so Fixed(0x8000), which is 0.5, counts as true.
  const std::int32_t integer = value.ToInt32();
  switch (item_type) {
    case TWTY_INT8: *item = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(integer))); return true;
    case TWTY_INT16: *item = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(integer))); return true;
    case TWTY_UINT8: *item = static_cast<std::uint32_t>(integer) & 0xFFu; return true;
    case TWTY_UINT16: *item = static_cast<std::uint32_t>(integer) & 0xFFFFu; return true;
    case TWTY_INT32:
    case TWTY_UINT32: *item = static_cast<std::uint32_t>(integer); return true;
    case TWTY_BOOL: *item = value.value != 0 ? 1 : 0; return true;
    case TWTY_FIX32: {
      const TW_FIX32 fix = value.ToFix32();
      std::memcpy(item, &fix, sizeof fix);
      return true;
    }
    default: return false;
  }
}

}  // namespace

template <typename Reader>
std::uint32_t TwainSession::ReadContainer(std::uint16_t cap, std::uint16_t message, Reader&& read) {
  // Reads need an open source, so they run in state 4 or above.
  if (state_ < 4) return kResultSeqError;
  // The container is left as "don't care" with no handle, so the source picks the container type
  // and allocates the memory.
  TW_CAPABILITY capability{cap, TWON_DONTCARE16, 0};
  const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_CAPABILITY, message, &capability);
  if (!rc) {
    // On an exception, the source may already have written a handle, so it is freed here before
    // returning.
    if (capability.hContainer != 0) gm::GlobalFree(capability.hContainer);
    return kResultBummer;
  }
  // From here the handle is held by container for every remaining return, failures included.
  gm::GlobalBlock container(capability.hContainer);
  if (*rc == TWRC_FAILURE || *rc == TWRC_CHECKSTATUS) return StatusResult(*rc);
  if (*rc != TWRC_SUCCESS) return *rc;
  // A success that comes with no handle cannot be read, so it is reported as kResultBummer.
  if (container.get() == 0) return kResultBummer;
  const gm::GlobalLockHolder locked(container.get());
  if (locked.data() == nullptr) return kResultLowMemory;
  // The reader sees the container type the source chose and the locked bytes with their size. The
  // lock is held only while the reader runs.
  return read(capability.ConType, ContainerBlock{static_cast<const std::uint8_t*>(locked.data()), locked.size()});
}

std::uint32_t TwainSession::GetCurrent(std::uint16_t cap, TwainFix32* value, std::uint16_t* item_type) {
  return ReadContainer(cap, MSG_GETCURRENT, [&](std::uint16_t con_type, ContainerBlock block) {
    const std::uint32_t result = ReadCurrentValue(con_type, block, value, item_type);
    // Only FIX32 values are converted, and only for length and resolution capabilities, using the
    // units_ that NegotiateUnits chose.
    if (result == 0 && *item_type == TWTY_FIX32) *value = ConvertRead(cap, *value, units_);
    return result;
  });
}

std::uint32_t TwainSession::GetValues(std::uint16_t cap, std::vector<TwainFix32>* list, std::uint16_t* item_type) {
  // The list is cleared first, so on any failure the caller sees whatever the reader managed to
  // append.
  list->clear();
  return ReadContainer(cap, MSG_GET, [&](std::uint16_t con_type, ContainerBlock block) {
    const std::uint32_t result = ReadValueList(con_type, block, list, item_type);
    // The conversion runs on the list that ReadValueList filled, whatever result it returned.
    if (*item_type == TWTY_FIX32) {
      for (TwainFix32& v : *list) v = ConvertRead(cap, v, units_);
    }
    return result;
  });
}

std::uint32_t TwainSession::SetValue(std::uint16_t cap, std::uint16_t item_type, std::uint16_t container, bool empty,
                                     TwainFix32 value) {
  // Sets are allowed only in state 4, so they can never run while the source is enabled.
  if (state_ != 4) return kResultSeqError;
  // The caller's inches or dots per inch are turned into the source's units before encoding.
  if (item_type == TWTY_FIX32) value = ConvertSet(cap, value, units_);
  gm::GlobalBlock block(gm::GlobalAlloc(gm::kGhnd, kSetBlockSize));
  if (block.get() == 0) return kResultLowMemory;
  std::uint32_t item = 0;
  if (!EncodeItem(item_type, value, &item)) return kResultBadValue;
  {
    const gm::GlobalLockHolder locked(block.get());
    auto* bytes = static_cast<std::uint8_t*>(locked.data());
    if (bytes == nullptr) return kResultLowMemory;
    std::memcpy(bytes, &item_type, sizeof item_type);
    if (container == TWON_ARRAY) {
      const std::uint32_t count = empty ? 0 : 1;
      std::memcpy(bytes + offsetof(TW_ARRAY, NumItems), &count, sizeof count);
      // Only the first ElementSize(item_type) bytes of item are copied into the array's list.
      if (!empty) std::memcpy(bytes + offsetof(TW_ARRAY, ItemList), &item, ElementSize(item_type));
    } else {
      std::memcpy(bytes + offsetof(TW_ONEVALUE, Item), &item, sizeof item);
    }
  }
  // The lock was released at the closing brace above, before the source receives the handle. The
  // block stays owned here and is released when SetValue returns.
  TW_CAPABILITY capability{cap, container, block.get()};
  const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  if (!rc) return kResultBummer;
  return Result(*rc);
}

std::uint32_t TwainSession::SetString(std::uint16_t cap, std::uint16_t item_type, const std::string& text) {
  const std::size_t limit = StringLimit(item_type);
  // A limit of 0 marks an item type that is not a string, so it is refused as a bad value.
  if (limit == 0) return kResultBadValue;
  // The length check comes before the state check, so an overlong text reports a sequence error in
  // any state.
  if (text.size() > limit) return kResultSeqError;
  if (state_ != 4) return kResultSeqError;
  // The block holds two bytes of item type, then up to limit characters, then one byte past the
  // longest text.
  gm::GlobalBlock block(gm::GlobalAlloc(gm::kGhnd, limit + 3));
  if (block.get() == 0) return kResultLowMemory;
  {
    const gm::GlobalLockHolder locked(block.get());
    auto* bytes = static_cast<std::uint8_t*>(locked.data());
    if (bytes == nullptr) return kResultLowMemory;
    std::memcpy(bytes, &item_type, sizeof item_type);
    std::memcpy(bytes + 2, text.data(), text.size());
  }
  TW_CAPABILITY capability{cap, TWON_ONEVALUE, block.get()};
  const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  if (!rc) return kResultBummer;
  return Result(*rc);
}

namespace {
// This capability is read by both GetSourceName and GetSourceNames.
constexpr std::uint16_t kSourceNameCap = 0x8021;
}  // namespace

std::uint32_t TwainSession::GetSourceName(std::string* text, std::uint16_t* item_type) {
  return ReadContainer(kSourceNameCap, MSG_GETCURRENT, [&](std::uint16_t con_type, ContainerBlock block) {
    return ReadOneString(con_type, block, text, item_type);
  });
}

std::uint32_t TwainSession::GetSourceNames(std::vector<std::string>* list, std::int32_t* current_index,
                                           std::uint16_t* item_type) {
  // The index stays -1 unless ReadStringList sets it.
  list->clear();
  *current_index = -1;
  return ReadContainer(kSourceNameCap, MSG_GET, [&](std::uint16_t con_type, ContainerBlock block) {
    return ReadStringList(con_type, block, list, current_index, item_type);
  });
}

std::uint32_t TwainSession::ProbeFeederValues(std::vector<TwainFix32>* list) {
  list->clear();
  std::uint16_t con_type = 0;
  TwainFix32 first;
  // con_type is captured so the code after the read knows which container came back. Only a
  // TWTY_BOOL enumeration or one-value is accepted.
  const std::uint32_t read = ReadContainer(CAP_FEEDERENABLED, MSG_GET, [&](std::uint16_t type, ContainerBlock block) {
    con_type = type;
    if (block.size < sizeof(std::uint16_t)) return kResultBadValue;
    std::uint16_t item_type = 0;
    std::memcpy(&item_type, block.data, sizeof item_type);
    if (item_type != TWTY_BOOL) return kResultBadValue;
    if (type == TWON_ENUMERATION) return ReadValueList(type, block, list, &item_type);
    if (type == TWON_ONEVALUE) return ReadCurrentValue(type, block, &first, &item_type);
    return kResultBadValue;
  });
  // A failed read, or an enumeration already listed by the reader, ends the probe here.
  if (read != 0 || con_type == TWON_ENUMERATION) return read;
  // One value: try the other one and see whether the source keeps it.
  list->push_back(first);
  // 1 is the result the probe names; an exception inside the source ends it too.
  const auto fatal = [](std::uint32_t result) { return result == 1 || result == kResultBummer; };
  // The opposite value is tried. For example, with first = 1, the probe sets 0. If the read-back
  // is 0, the list becomes {1, 0}; if the source keeps 1, the list stays {1}.
  const TwainFix32 other = TwainFix32::Plain(first.value != 0 ? 0 : 1);
  // Set and read failures other than the fatal ones are ignored, and the probe goes on.
  if (fatal(SetValue(CAP_FEEDERENABLED, TWTY_BOOL, TWON_ONEVALUE, false, other))) return kResultBummer;
  TwainFix32 now;
  std::uint16_t type = 0;
  const std::uint32_t back = GetCurrent(CAP_FEEDERENABLED, &now, &type);
  if (fatal(back)) return kResultBummer;
  if (back == 0 && now.value != first.value) list->push_back(now);
  // The original value is set again, so the probe leaves the source as it found it.
  if (fatal(SetValue(CAP_FEEDERENABLED, TWTY_BOOL, TWON_ONEVALUE, false, first))) return kResultBummer;
  return 0;
}

}  // namespace pw::qppw5150
