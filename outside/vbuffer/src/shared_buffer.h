// One sealed memory file of fixed size and its mapping in this process.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/unique_fd.h"

namespace pw::vbuffer {

class SharedBuffer {
 public:
  // A new memory file of `size` bytes, sealed against shrinking and growing; null on failure.
  static std::shared_ptr<SharedBuffer> Create(std::uint64_t size);
  // Takes over a received file; null unless it is sealed so and maps.
  static std::shared_ptr<SharedBuffer> Import(platform::UniqueFd fd);
  ~SharedBuffer();
  SharedBuffer(const SharedBuffer&) = delete;
  SharedBuffer& operator=(const SharedBuffer&) = delete;

  std::uint64_t size() const { return size_; }
  int fd() const { return fd_.get(); }
  // [offset, offset + length) of the mapping, or null when it lies outside the buffer.
  std::uint8_t* Range(std::uint64_t offset, std::uint64_t length) const;
  bool Holds(const void* pointer) const;

 private:
  SharedBuffer(platform::UniqueFd fd, std::uint64_t size, std::uint8_t* base)
      : fd_(std::move(fd)), size_(size), base_(base) {}
  platform::UniqueFd fd_;
  std::uint64_t size_;
  std::uint8_t* base_;
};

}  // namespace pw::vbuffer
