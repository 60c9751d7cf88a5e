// DeviceDescriptor: a supported model, or what a parsed device address asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pw5150/device_list_entry.h"

namespace pw::engine {

class CScanner;

// Makes the model object of a supported model; throws std::bad_alloc.
using ModelFactory = std::unique_ptr<CScanner> (*)();

// Text sizes of the fields the descriptor's texts end up in (DeviceListEntry);
// texts keep room for their terminating NUL.
inline constexpr std::size_t kModelNameSize = 64;
inline constexpr std::size_t kFirstTextSize = 8;
inline constexpr std::size_t kSecondTextSize = 120;
inline constexpr std::size_t kSerialSize = 128;
static_assert(kFirstTextSize == sizeof(decltype(pw5150::DeviceListEntry::id)::first_text));
static_assert(kSecondTextSize == sizeof(pw5150::DeviceListEntry::second_text));
static_assert(kSerialSize == sizeof(pw5150::DeviceListEntry::serial));

struct DeviceDescriptor {
  std::string name = "?";
  // Kinds 1 and 257.
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t vendor_id2 = 0;
  std::uint16_t product_id2 = 0;
  // Kinds 2, 3, 513 and 3841.
  std::string first_text;
  std::string second_text;
  std::string serial;  // empty: any device of the kind
  std::uint32_t kind = pw5150::kDeviceKindNone;
  ModelFactory factory = nullptr;  // supported models only
};

}  // namespace pw::engine
