// The process's store of pipe block memory, kept warm between pipes and jobs.
#include "pipe/pipe_block_pool.h"

#include <cstdlib>
#include <sys/mman.h>

namespace pw::engine {

namespace {
// Blocks start on a huge-page boundary so that the kernel may back them with
// 2 MiB pages: two faults per block instead of a thousand.
constexpr std::size_t kHugePage = 0x200000;
}  // namespace

void PipeBlockMemory::Free::operator()(std::uint8_t* data) const { std::free(data); }

PipeBlockPool& PipeBlockPool::Instance() {
  union Holder {
    Holder() : pool() {}
    ~Holder() {}  // deliberately leaves the pool alive
    PipeBlockPool pool;
  };
  static Holder holder;
  return holder.pool;
}

PipeBlockMemory PipeBlockPool::Take() {
  {
    std::lock_guard lock(mutex_);
    if (!kept_.empty()) {
      PipeBlockMemory memory = std::move(kept_.back());
      kept_.pop_back();
      return memory;
    }
  }
  PipeBlockMemory memory;
  void* data = nullptr;
  if (posix_memalign(&data, kHugePage, kBlockBytes) != 0) return memory;
#ifdef MADV_HUGEPAGE
  madvise(data, kBlockBytes, MADV_HUGEPAGE);  // a hint; refused, the block keeps small pages
#endif
  memory.data_.reset(static_cast<std::uint8_t*>(data));
  return memory;
}

void PipeBlockPool::Give(PipeBlockMemory memory) {
  // Untouched memory costs nothing to make again; only mapped pages are worth keeping.
  if (!memory || !memory.touched()) return;
  std::lock_guard lock(mutex_);
  if (kept_.size() < kKeptBlocks) kept_.push_back(std::move(memory));
}

std::size_t PipeBlockPool::KeptBlocks() {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

}  // namespace pw::engine
