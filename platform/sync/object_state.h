// The record every process maps for a named object; both widths share it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pw::platform::sync {

inline constexpr std::uint32_t kObjectMagic = 0x4F535750;  // "PWSO"
inline constexpr std::uint32_t kObjectVersion = 1;

enum class ObjectKind : std::uint32_t { Event = 1, Semaphore = 2 };

inline constexpr std::uint32_t kFlagManualReset = 1u << 0;
// The object is taken by holding a file lock (count-1 semaphores, lock-like
// events), so that the kernel gives it back when its holder dies.
inline constexpr std::uint32_t kFlagLockToken = 1u << 1;
// The object stays when its last handle closes: the objects every account
// shares are made once by the set-up and must outlive every process using them.
inline constexpr std::uint32_t kFlagKept = 1u << 2;

// Only fixed-width fields and 32-bit atomics: a 32-bit and a 64-bit process
// map the same bytes. Every field but `magic`..`maximum` changes only through
// atomic operations once the record is published.
struct ObjectState {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t kind;      // ObjectKind
  std::uint32_t flags;     // kFlag*
  std::uint32_t value;     // event: 1 set, 0 clear; semaphore: current count (unused with kFlagLockToken)
  std::uint32_t maximum;   // semaphore: maximum count
  std::uint32_t sequence;  // futex word: bumped on every change that may satisfy a waiter
  std::uint32_t check;     // RecordCheck of the fields above `value`: a record rewritten by another account shows
};
static_assert(sizeof(ObjectState) == 32);
static_assert(alignof(ObjectState) == 4);
static_assert(offsetof(ObjectState, magic) == 0);
static_assert(offsetof(ObjectState, version) == 4);
static_assert(offsetof(ObjectState, kind) == 8);
static_assert(offsetof(ObjectState, flags) == 12);
static_assert(offsetof(ObjectState, value) == 16);
static_assert(offsetof(ObjectState, maximum) == 20);
static_assert(offsetof(ObjectState, sequence) == 24);
static_assert(offsetof(ObjectState, check) == 28);
static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);

// What a sound record's `check` holds: a mix of the fields fixed at creation.
constexpr std::uint32_t RecordCheck(const ObjectState& record) {
  std::uint32_t mix = 0x9E3779B9u;
  for (const std::uint32_t field : {record.magic, record.version, record.kind, record.flags, record.maximum}) {
    mix = (mix ^ field) * 0x01000193u;
  }
  return mix;
}

}  // namespace pw::platform::sync
