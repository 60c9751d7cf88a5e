// The COM task allocator over the process's C heap.
#include "platform/com/task_memory.h"

#include <cstdlib>

namespace pw::platform::com {

void* CoTaskMemAlloc(std::size_t size) noexcept {
  // Windows hands out a valid block for size 0 as well.
  return std::malloc(size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block) noexcept { std::free(block); }

}  // namespace pw::platform::com
