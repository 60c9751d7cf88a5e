// GUID text form (as StringFromGUID2 writes it) and hashing.
#include "platform/com/guid.h"

#include <cstdio>
#include <cstring>

namespace pw::platform::com {

std::string FormatGuid(const GUID& guid) {
  char text[kGuidBufferLength];
  // The format is braces, 8-4-4-4-12 upper-case hex digits and hyphens. Each Data4 byte is
  // promoted to int to match %02X.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  // The std::string is cut to kGuidTextLength characters, so the terminating NUL that snprintf
  // wrote is not part of it.
  return std::string(text, kGuidTextLength);
}

std::u16string FormatGuidU16(const GUID& guid) {
  const std::string narrow = FormatGuid(guid);
  // Widening one char per code unit is exact here, because the text holds only hex digits, braces
  // and hyphens.
  return std::u16string(narrow.begin(), narrow.end());  // ASCII only
}

// A buffer that is too small gets nothing written to it and the call returns 0. Otherwise the text
// and a NUL are written, and the count returned includes the NUL.
int StringFromGUID2(REFGUID guid, OLECHAR* buffer, int capacity) {
  if (buffer == nullptr || capacity < kGuidBufferLength) return 0;
  const std::u16string text = FormatGuidU16(guid);
  std::memcpy(buffer, text.data(), text.size() * sizeof(OLECHAR));
  buffer[kGuidTextLength] = u'\0';
  return kGuidBufferLength;
}

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  const std::optional<GUID> guid = ParseGuid(std::u16string_view(text));
  *clsid = guid.value_or(GUID_NULL);
  return guid ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(const OLECHAR* text, IID* iid) { return CLSIDFromString(text, iid); }

std::size_t GuidHash::operator()(const GUID& guid) const noexcept {
  // FNV-1a over the 16 bytes of the record.
  unsigned char bytes[sizeof(GUID)];
  std::memcpy(bytes, &guid, sizeof bytes);
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001B3ull;
  }
  // Folding the high 32 bits into the low ones means that where size_t is 32 bits, the upper half
  // of the hash still affects the result.
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

}  // namespace pw::platform::com
