// Global memory (the GlobalAlloc family): blocks named by 32-bit handle ids in one table per process.
#pragma once

#include <cstddef>
#include <cstdint>


namespace pw::platform::memory {

// A handle is an id of the process-wide table, never an address, so that it
// fits the 32-bit handle fields of the records that carry it in both widths.
// 0 is no handle.
using HGLOBAL = std::uint32_t;

inline constexpr std::uint32_t kGmemFixed = 0x0000;
inline constexpr std::uint32_t kGmemMoveable = 0x0002;
inline constexpr std::uint32_t kGmemZeroInit = 0x0040;
inline constexpr std::uint32_t kGhnd = kGmemMoveable | kGmemZeroInit;

// GlobalAlloc: a new block of `size` bytes (zero-filled with kGmemZeroInit); 0
// when the memory cannot be had. A block of size 0 is allowed; it locks to null.
HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t size);
// GlobalLock: the block's address (blocks never move), counting the lock; null
// for an unknown handle or an empty block.
void* GlobalLock(HGLOBAL handle);
// GlobalUnlock: true while the block stays locked, false once its count is 0
// (also for an unknown handle).
bool GlobalUnlock(HGLOBAL handle);
// GlobalFree: 0 on success, the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL handle);
// GlobalSize: the block's size, 0 for an unknown handle.
std::size_t GlobalSize(HGLOBAL handle);

// Frees the block when it goes out of scope.
class GlobalBlock {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(HGLOBAL handle) : handle_(handle) {}
  GlobalBlock(GlobalBlock&& other) noexcept : handle_(other.release()) {}
  GlobalBlock& operator=(GlobalBlock&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock() { reset(); }

  HGLOBAL get() const { return handle_; }
  HGLOBAL release() {
    const HGLOBAL handle = handle_;
    handle_ = 0;
    return handle;
  }
  void reset(HGLOBAL handle = 0) {
    if (handle_ != 0) GlobalFree(handle_);
    handle_ = handle;
  }

 private:
  HGLOBAL handle_ = 0;
};

// Keeps a block locked while in scope.
class GlobalLockHolder {
 public:
  explicit GlobalLockHolder(HGLOBAL handle) : handle_(handle), data_(GlobalLock(handle)) {}
  GlobalLockHolder(const GlobalLockHolder&) = delete;
  GlobalLockHolder& operator=(const GlobalLockHolder&) = delete;
  ~GlobalLockHolder() {
    if (data_ != nullptr) GlobalUnlock(handle_);
  }
  void* data() const { return data_; }
  std::size_t size() const { return data_ != nullptr ? GlobalSize(handle_) : 0; }

 private:
  HGLOBAL handle_;
  void* data_;
};

}  // namespace pw::platform::memory
