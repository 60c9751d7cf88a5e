// The process's table of buffer names, one name space per client.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "shared_buffer.h"

namespace pw::vbuffer {

class BufferTable {
 public:
  static BufferTable& Instance();

  // Files `buffer` under a new unique name made from `base`; returns the name.
  std::u16string File(std::uint64_t space, std::u16string_view base, std::shared_ptr<SharedBuffer> buffer);
  // Files `buffer` under exactly `name`; false when the space already has it.
  bool FileAs(std::uint64_t space, const std::u16string& name, std::shared_ptr<SharedBuffer> buffer);
  // The live buffer of that name in that space, or null.
  std::shared_ptr<SharedBuffer> Find(std::uint64_t space, const std::u16string& name);

 private:
  void Prune();
  std::mutex mutex_;
  std::uint64_t next_ = 1;
  // Weak: a buffer lives as long as an object of this process refers to it.
  std::map<std::pair<std::uint64_t, std::u16string>, std::weak_ptr<SharedBuffer>> names_;
};

}  // namespace pw::vbuffer
