// BSTR: length-prefixed UTF-16 strings with the Windows layout and ownership rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/types.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// A BSTR points at the first UTF-16 character of a block laid out as
//   [uint32 byte length][characters...][NUL char16_t]
// The byte length counts the characters only (not the prefix, not the NUL), so
// a BSTR may hold embedded NULs. A null BSTR is a valid empty string for every
// function here. The callee allocates, the receiver frees with SysFreeString.
using BSTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

inline constexpr std::size_t kBstrPrefixBytes = sizeof(std::uint32_t);
// The largest byte length a BSTR may carry; longer requests fail (null) instead
// of wrapping the 32-bit prefix.
inline constexpr std::uint32_t kMaxBstrBytes = 0x7FFFFFF0u;

// Copies a NUL-terminated string; null gives null.
BSTR SysAllocString(LPCOLESTR text);
// Copies `length` characters (embedded NULs included) and appends a NUL. A null
// `text` gives a string of `length` characters, all zero, for the caller to fill.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// Copies `byte_length` bytes and appends a NUL character (two zero bytes); a
// null `bytes` gives zero-filled bytes. The byte length may be odd.
BSTR SysAllocStringByteLen(const char* bytes, UINT byte_length);
// Replaces *target with a copy of `text` (null gives null), freeing the old
// string. False, with *target unchanged, when `target` is null or memory runs out.
bool SysReAllocString(BSTR* target, LPCOLESTR text);
// As SysReAllocString with `length` characters of `text` (SysAllocStringLen rules).
bool SysReAllocStringLen(BSTR* target, LPCOLESTR text, UINT length);
// Frees a BSTR from the functions above; null is ignored.
void SysFreeString(BSTR text);
// Characters (byte length / 2) and bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

}  // namespace pw::platform::com
