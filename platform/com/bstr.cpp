// BSTR allocation: one heap block of prefix, characters and terminating NUL.
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

namespace pw::platform::com {

namespace {

static_assert(sizeof(OLECHAR) == 2, "BSTR characters are UTF-16 code units");
static_assert(kBstrPrefixBytes == 4, "the BSTR prefix is a 32-bit byte count");

// The block starts with the prefix; the BSTR points just past it.
char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - kBstrPrefixBytes; }

// Allocates a block for `byte_length` bytes plus the NUL character, copies
// `bytes` (or zero-fills) and writes the prefix. Null when too long or out of memory.
BSTR AllocateBytes(const void* bytes, std::uint32_t byte_length) {
  if (byte_length > kMaxBstrBytes) return nullptr;
  const std::size_t total = kBstrPrefixBytes + std::size_t{byte_length} + sizeof(OLECHAR);
  auto* block = static_cast<char*>(std::malloc(total));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &byte_length, kBstrPrefixBytes);
  char* data = block + kBstrPrefixBytes;
  if (bytes != nullptr) {
    std::memcpy(data, bytes, byte_length);
  } else {
    std::memset(data, 0, byte_length);
  }
  std::memset(data + byte_length, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(data);
}

std::uint32_t CharsToBytes(UINT length, bool* fits) {
  *fits = length <= kMaxBstrBytes / sizeof(OLECHAR);
  return *fits ? static_cast<std::uint32_t>(length * sizeof(OLECHAR)) : 0;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) return nullptr;
  std::size_t length = 0;
  while (text[length] != u'\0') ++length;
  if (length > kMaxBstrBytes / sizeof(OLECHAR)) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
  bool fits = false;
  const std::uint32_t bytes = CharsToBytes(length, &fits);
  if (!fits) return nullptr;
  return AllocateBytes(text, bytes);
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byte_length) {
  return AllocateBytes(bytes, byte_length);
}

bool SysReAllocString(BSTR* target, LPCOLESTR text) {
  if (target == nullptr) return false;
  BSTR copy = nullptr;
  if (text != nullptr) {
    copy = SysAllocString(text);
    if (copy == nullptr) return false;
  }
  SysFreeString(*target);
  *target = copy;
  return true;
}

bool SysReAllocStringLen(BSTR* target, LPCOLESTR text, UINT length) {
  if (target == nullptr) return false;
  // Allocated before the old one is freed: `text` may point into *target.
  BSTR copy = SysAllocStringLen(text, length);
  if (copy == nullptr) return false;
  SysFreeString(*target);
  *target = copy;
  return true;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, BlockOf(text), kBstrPrefixBytes);
  return bytes;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

}  // namespace pw::platform::com
