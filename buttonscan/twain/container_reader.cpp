// Reading a capability container, every length checked against the block's size.
#include "container_reader.h"

#include <cstring>
#include <new>

#include "session_result.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

// Byte offsets where each container's item list starts, so every length check subtracts the right
// header.
constexpr std::size_t kOneValueSize = sizeof(TW_ONEVALUE);
constexpr std::size_t kArrayHeader = offsetof(TW_ARRAY, ItemList);
constexpr std::size_t kEnumerationHeader = offsetof(TW_ENUMERATION, ItemList);
// A list count of 0xFFFFFFFF is answered as low memory rather than as a bad value.
constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

// Copies instead of casting because block bytes carry no alignment guarantee.
template <typename T>
T Load(const std::uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Reads the first two bytes; callers check that the block holds them beforehand.
std::uint16_t ItemTypeOf(ContainerBlock block) { return Load<std::uint16_t>(block.data); }

// A text cut at its terminator, at the type's limit and at the end of what is there.
std::string CutText(const std::uint8_t* bytes, std::size_t available, std::size_t limit) {
  // Example: with 40 'x' bytes, 10 available and a limit of 32, the scan covers 10 bytes, finds no
  // zero and keeps all 10.
  const std::size_t most = available < limit ? available : limit;
  const void* end = std::memchr(bytes, 0, most);
  const std::size_t length = end != nullptr ? static_cast<const std::uint8_t*>(end) - bytes : most;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Checks a list's count against the block: 0 or the result that refuses it.
std::uint32_t CheckList(ContainerBlock block, std::size_t header, std::uint32_t count, std::size_t element) {
  // The checks run in order, so a count of 0 is a bad value before 0xFFFFFFFF can be read as low
  // memory.
  if (count == 0) return kResultBadValue;
  if (count == kNoLimit) return kResultLowMemory;
  if (element == 0) return kResultBadValue;
  // The product is formed in 64 bits so a huge count cannot wrap around. Callers have already
  // checked block.size ≥ header, so the subtraction cannot underflow. Example: 1000 items × 2
  // bytes = 2000, more than the 2 bytes present.
  if (static_cast<std::uint64_t>(count) * element > block.size - header) return kResultBadValue;
  return 0;
}

}  // namespace

std::size_t ElementSize(std::uint16_t item_type) { return ItemSize(item_type); }

TwainFix32 ElementValue(std::uint16_t item_type, const std::uint8_t* bytes) {
  switch (item_type) {
    case TWTY_INT8: return TwainFix32::Plain(Load<std::int8_t>(bytes));
    case TWTY_UINT8: return TwainFix32::Plain(Load<std::uint8_t>(bytes));
    case TWTY_INT16: return TwainFix32::Plain(Load<std::int16_t>(bytes));
    case TWTY_UINT16: return TwainFix32::Plain(Load<std::uint16_t>(bytes));
    // Any non-zero word counts as true, so 5 reads as 1.
    case TWTY_BOOL: return TwainFix32::Plain(Load<std::uint16_t>(bytes) != 0 ? 1 : 0);
    case TWTY_INT32: return TwainFix32::Plain(Load<std::int32_t>(bytes));
    case TWTY_UINT32: return TwainFix32::Plain(Load<std::uint32_t>(bytes));
    case TWTY_FIX32: return TwainFix32::FromFix32(Load<TW_FIX32>(bytes));
    // Types without a width read as 0; callers check the width before calling.
    default: return TwainFix32::Plain(0);
  }
}

std::uint32_t ReadCurrentValue(std::uint16_t con_type, ContainerBlock block, TwainFix32* value,
                               std::uint16_t* item_type) {
  if (block.size < sizeof(std::uint16_t)) return kResultBadValue;
  const std::uint16_t type = ItemTypeOf(block);
  *item_type = type;
  const std::size_t element = ElementSize(type);
  if (element == 0) return kResultBadValue;
  switch (con_type) {
    case TWON_ONEVALUE:
      if (block.size < kOneValueSize) return kResultBadValue;
      *value = ElementValue(type, block.data + offsetof(TW_ONEVALUE, Item));
      return 0;
    case TWON_RANGE:
      if (block.size < sizeof(TW_RANGE)) return kResultBadValue;
      *value = ElementValue(type, block.data + offsetof(TW_RANGE, CurrentValue));
      return 0;
    case TWON_ARRAY: {
      if (block.size < kArrayHeader) return kResultBadValue;
      const auto count = Load<std::uint32_t>(block.data + offsetof(TW_ARRAY, NumItems));
      // Only the first element has to fit, so the current value can succeed where the full list is
      // refused.
      if (count == 0 || element > block.size - kArrayHeader) return kResultBadValue;
      *value = ElementValue(type, block.data + kArrayHeader);
      return 0;
    }
    case TWON_ENUMERATION: {
      if (block.size < kEnumerationHeader) return kResultBadValue;
      const auto count = Load<std::uint32_t>(block.data + offsetof(TW_ENUMERATION, NumItems));
      const auto index = Load<std::uint32_t>(block.data + offsetof(TW_ENUMERATION, CurrentIndex));
      if (count == 0 || index >= count) return kResultBadValue;
      // Example: index 2 of UINT8 items needs 3 bytes after the header. Computing in 64 bits keeps
      // a large index from wrapping, and after this check the index × element offset below stays
      // inside the block.
      if ((static_cast<std::uint64_t>(index) + 1) * element > block.size - kEnumerationHeader) return kResultBadValue;
      *value = ElementValue(type, block.data + kEnumerationHeader + index * element);
      return 0;
    }
    default: return kResultBadValue;
  }
}

std::uint32_t ExpandRange(TwainFix32 min, TwainFix32 max, TwainFix32 step, TwainFix32 current,
                          std::vector<TwainFix32>* list) {
  // A zero or negative step would keep the loop from ever passing upper, so it is refused here.
  if (min > current || current > max || !(step > TwainFix32::Plain(0))) return kResultBadValue;
  // Integer division snaps both ends to the grid that runs through the current value, staying
  // inside min and max.
  const TwainFix32 lower = current - ((current - min) / step) * step;
  const TwainFix32 upper = current + ((max - current) / step) * step;
  for (TwainFix32 v = lower; !(v > upper); v = v + step) {
    // The size is checked before each push, so exactly kMaxRangeValues fit. The next value empties
    // the list.
    if (list->size() >= kMaxRangeValues) {
      list->clear();
      return kResultLowMemory;
    }
    list->push_back(v);
  }
  return 0;
}

std::uint32_t ReadValueList(std::uint16_t con_type, ContainerBlock block, std::vector<TwainFix32>* list,
                            std::uint16_t* item_type) {
  if (block.size < sizeof(std::uint16_t)) return kResultBadValue;
  const std::uint16_t type = ItemTypeOf(block);
  *item_type = type;
  const std::size_t element = ElementSize(type);
  // reserve and push_back may throw bad_alloc. The catch empties the list, so a failure never
  // hands back a partial list.
  try {
    switch (con_type) {
      case TWON_ONEVALUE:
        if (element == 0 || block.size < kOneValueSize) return kResultBadValue;
        list->push_back(ElementValue(type, block.data + offsetof(TW_ONEVALUE, Item)));
        return 0;
      case TWON_ARRAY:
      case TWON_ENUMERATION: {
        const std::size_t header = con_type == TWON_ARRAY ? kArrayHeader : kEnumerationHeader;
        if (block.size < header) return kResultBadValue;
        // NumItems sits at the same offset in TW_ARRAY and TW_ENUMERATION, so the array's offset
        // serves both.
        const auto count = Load<std::uint32_t>(block.data + offsetof(TW_ARRAY, NumItems));
        if (std::uint32_t refused = CheckList(block, header, count, element)) return refused;
        // CheckList has already proven that count × element fits in the block, which bounds this
        // reservation and every read in the loop.
        list->reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) list->push_back(ElementValue(type, block.data + header + i * element));
        return 0;
      }
      case TWON_RANGE: {
        if (element == 0 || block.size < sizeof(TW_RANGE)) return kResultBadValue;
        const auto field = [&](std::size_t offset) { return ElementValue(type, block.data + offset); };
        // ExpandRange may itself answer low memory for a range that is too long.
        return ExpandRange(field(offsetof(TW_RANGE, MinValue)), field(offsetof(TW_RANGE, MaxValue)),
                           field(offsetof(TW_RANGE, StepSize)), field(offsetof(TW_RANGE, CurrentValue)), list);
      }
      default: return kResultBadValue;
    }
  } catch (const std::bad_alloc&) {
    list->clear();
    return kResultLowMemory;
  }
}

std::size_t StringLimit(std::uint16_t item_type) {
  switch (item_type) {
    case TWTY_STR32: return 32;
    case TWTY_STR64: return 64;
    case TWTY_STR128: return 128;
    case TWTY_STR255: return 255;
    default: return 0;
  }
}

std::uint32_t ReadOneString(std::uint16_t con_type, ContainerBlock block, std::string* text,
                            std::uint16_t* item_type) {
  if (block.size < sizeof(std::uint16_t)) return kResultBadValue;
  const std::uint16_t type = ItemTypeOf(block);
  *item_type = type;
  if (con_type != TWON_ONEVALUE || StringLimit(type) == 0) return kResultBadValue;
  *text = CutText(block.data + 2, block.size - 2, StringLimit(type));
  return 0;
}

std::uint32_t ReadStringList(std::uint16_t con_type, ContainerBlock block, std::vector<std::string>* list,
                             std::int32_t* current_index, std::uint16_t* item_type) {
  if (block.size < sizeof(std::uint16_t)) return kResultBadValue;
  const std::uint16_t type = ItemTypeOf(block);
  *item_type = type;
  if (StringLimit(type) == 0) return kResultBadValue;
  if (con_type == TWON_ONEVALUE) {
    list->push_back(CutText(block.data + 2, block.size - 2, StringLimit(type)));
    *current_index = 0;
    return 0;
  }
  if (con_type != TWON_ARRAY && con_type != TWON_ENUMERATION) return kResultBadValue;
  const std::size_t header = con_type == TWON_ARRAY ? kArrayHeader : kEnumerationHeader;
  if (block.size < header) return kResultBadValue;
  const auto count = Load<std::uint32_t>(block.data + offsetof(TW_ARRAY, NumItems));
  // Items sit StringItemSize bytes apart, and each is cut at that width as well as at the type's
  // limit.
  const std::size_t element = StringItemSize(type);
  if (std::uint32_t refused = CheckList(block, header, count, element)) return refused;
  try {
    for (std::uint32_t i = 0; i < count; ++i) {
      list->push_back(CutText(block.data + header + i * element, element, StringLimit(type)));
    }
  } catch (const std::bad_alloc&) {
    list->clear();
    return kResultLowMemory;
  }
  if (con_type == TWON_ENUMERATION) {
    *current_index = static_cast<std::int32_t>(Load<std::uint32_t>(block.data + offsetof(TW_ENUMERATION, CurrentIndex)));
  }
  return 0;
}

}  // namespace pw::qppw5150
