// How IKELHAL's arguments travel on D-Bus: BSTRs with a null flag, a few VARIANT types, buffers as file descriptors.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/variant.h"

namespace pw::hal::bus {

// (is null, UTF-16 units): D-Bus strings cannot carry NULs.
using WireBstr = sdbus::Struct<bool, std::vector<std::uint16_t>>;
// (present, vt, number, text, bytes): null pointers travel as absent.
using WireVariant = sdbus::Struct<bool, std::uint16_t, std::int64_t, WireBstr, std::vector<std::uint8_t>>;
// A shared buffer named by a call: (name, size, memory file).
using WireBuffer = sdbus::Struct<std::vector<std::uint16_t>, std::uint64_t, sdbus::UnixFd>;

// A call the other side could not take now, and that may be sent again
// (RPC_E_SERVERCALL_RETRYLATER): the service's answer while it holds all it may
// for the caller, and the client's reading of a bus that refused to pass the
// call on for want of room.
inline constexpr com::HRESULT kRetryLater = static_cast<com::HRESULT>(0x8001010Au);

// The command a control-code word names (bits 0-7): a standard code is decided
// on it alone, whatever its value and flag bits hold; -1 for a non-standard
// code (bit 31 set), which names none.
std::int32_t CommandOf(std::int32_t code_word);

// The array of fixed-size elements of `type` ('y' bytes, 'q' UTF-16 units) at
// the message's read position, in place: valid while the message is, nothing
// copied, so that a reader can weigh it before taking it. Nothing when the bus
// library offers no in-place read (the position is then unchanged). Throws
// sdbus::Error when the message holds no such array there.
std::optional<std::span<const std::byte>> ReadArrayInPlace(sdbus::Message& message, char type);

// Appends `data` as an array of fixed-size elements of `type` in one piece
// where the bus library allows (false otherwise, nothing appended).
bool AppendArrayInPlace(sdbus::Message& message, char type, std::span<const std::byte> data);

// Reads a WireBstr at the message's read position in one piece where the bus
// library allows (unit by unit otherwise): a long text costs the reading thread
// a copy, not a call per unit. Throws sdbus::Error as `message >> text` would.
void ReadWireBstr(sdbus::Message& message, WireBstr& text);

WireBstr ToWire(com::BSTR text);
// A new BSTR (null for the null flag); the caller frees it.
com::BSTR FromWire(const WireBstr& wire);
std::u16string TextOf(const std::vector<std::uint16_t>& units);
std::vector<std::uint16_t> UnitsOf(std::u16string_view text);

// The types the system passes: VT_EMPTY, VT_I4, VT_UI4, VT_I8, VT_BSTR and byte
// arrays; DISP_E_BADVARTYPE for any other. A null pointer travels as absent.
com::HRESULT ToWire(const com::VARIANT* value, WireVariant& wire);
// Fills `value` (cleared first); DISP_E_BADVARTYPE for a type not listed above.
com::HRESULT FromWire(const WireVariant& wire, com::VARIANT* value);

}  // namespace pw::hal::bus
