// The ISIS host interface a scanner driver sees: the host record, its callback and next stage, the entry points and the result word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace pw::isis {

// The host's callback and a next stage's entry: (context, message, wparam,
// lparam) with the platform's standard calling convention. lparam carries a
// 32-bit value or a pointer, so it is pointer-sized.
using HostCallbackFn = std::int32_t(PW_STDCALL*)(void* context, std::uint32_t message, std::uint32_t wparam,
                                                 std::intptr_t lparam);
using NextStageFn = std::int32_t(PW_STDCALL*)(void* context, std::uint32_t message, std::uint16_t count,
                                              std::intptr_t lparam);

// The record a host passes with every message. A driver reads only the fields
// below; the rest is the host's.
struct HostRecord {
  HostCallbackFn callback;
  std::uint32_t reserved0;
  void* callback_context;  // first argument of the driver's callback calls
  std::uint8_t reserved1[32];
  std::uint16_t source_id;  // low half of every error result of the driver
  std::uint8_t reserved2[18];
  NextStageFn next_stage;  // receives every data block the driver delivers
  std::uint32_t reserved3;
  void* next_context;  // its first argument; no next stage when null
};

#if defined(__i386__)
// The 32-bit hosts' layout.
static_assert(offsetof(HostRecord, callback) == 0);
static_assert(offsetof(HostRecord, callback_context) == 8);
static_assert(offsetof(HostRecord, source_id) == 44);
static_assert(offsetof(HostRecord, next_stage) == 64);
static_assert(offsetof(HostRecord, next_context) == 72);
#endif

// A driver's one export.
using PixMainFn = std::int32_t(PW_STDCALL*)(HostRecord* host, std::uint32_t message, std::uint32_t wparam,
                                            std::intptr_t lparam);
inline constexpr const char* kPixMainName = "PixMain";

// The default-driver library and its entries, found through the library search folders.
inline constexpr const char* kDefaultDriverLibrary = "libPIXDFLTN.so";
// Default processing of any message.
using PixDefault23Fn = std::int32_t(PW_STDCALL*)(HostRecord* host, std::uint32_t message, std::uint32_t wparam,
                                                 std::intptr_t lparam);
// A stored setting: `buffer` holds the default on entry and receives the value
// (cut to `size` bytes with its terminator). Answers the characters copied.
using PixDefault47Fn = std::int32_t(PW_STDCALL*)(std::uint32_t zero, const char* section, const char* entry,
                                                 char* buffer, std::uint32_t size);
// Stores a setting; 1 on success.
using PixDefault48Fn = std::int32_t(PW_STDCALL*)(std::uint32_t zero, const char* section, const char* entry,
                                                 const char* value);
inline constexpr const char* kPixDefault23Name = "PixDefault23";
inline constexpr const char* kPixDefault47Name = "PixDefault47";
inline constexpr const char* kPixDefault48Name = "PixDefault48";

// An ISIS result: 0 success; an error is (negative code << 16) | source id.
inline std::int32_t ErrorResult(std::int32_t code, std::uint16_t source_id) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(code) << 16) | source_id);
}
// The code of an error result.
inline std::int32_t ErrorCode(std::int32_t result) { return result >> 16; }

}  // namespace pw::isis
