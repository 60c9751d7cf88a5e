// The process-wide table of global memory blocks, each one a malloc block.
#include "platform/memory/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace pw::platform::memory {

namespace {

// data stays null for a zero-size block. locks counts GlobalLock calls not yet matched by
// GlobalUnlock.
struct Block {
  void* data = nullptr;
  std::size_t size = 0;
  std::uint32_t locks = 0;
};

struct Table {
  std::mutex mutex;
  std::unordered_map<HGLOBAL, Block> blocks;
  // Callers take handle 0 as failure, so ids start at 1.
  HGLOBAL next = 1;

  // Ids grow and wrap past 0; a live id is never handed out twice.
  HGLOBAL NextId() {
    for (;;) {
      const HGLOBAL id = next++;
      // When next is at its maximum, that id is still handed out and next restarts at 1, skipping
      // 0. Ids still in blocks are passed over, and the size cap in GlobalAlloc always leaves some
      // id free.
      if (next == 0) next = 1;
      if (id != 0 && blocks.find(id) == blocks.end()) return id;
    }
  }
};

Table& TheTable() {
  // Never destroyed: modules may free blocks while the process exits.
  static Table* table = new Table;
  return *table;
}

}  // namespace

HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t size) {
  void* data = nullptr;
  if (size != 0) {
    // With size 0 nothing is allocated, but a handle is still made, and GlobalLock returns null
    // for it.
    data = (flags & kGmemZeroInit) != 0 ? std::calloc(1, size) : std::malloc(size);
    if (data == nullptr) return 0;
  }
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  // The block was allocated before the lock was taken, so a refused handle must free it here.
  if (table.blocks.size() >= 0xFFFFFFF0u) {
    std::free(data);
    return 0;
  }
  const HGLOBAL id = table.NextId();
  table.blocks.emplace(id, Block{data, size, 0});
  return id;
}

void* GlobalLock(HGLOBAL handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  const auto found = table.blocks.find(handle);
  if (found == table.blocks.end() || found->second.data == nullptr) return nullptr;
  // Blocks never move, so every lock returns the same pointer and only the count changes.
  ++found->second.locks;
  return found->second.data;
}

bool GlobalUnlock(HGLOBAL handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  const auto found = table.blocks.find(handle);
  if (found == table.blocks.end() || found->second.locks == 0) return false;
  // This is true while locks remain after this unlock: two locks give true, then false. An unknown
  // or unlocked handle also gives false.
  return --found->second.locks != 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  void* data = nullptr;
  {
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    const auto found = table.blocks.find(handle);
    // On failure the handle itself comes back, and on success 0. A block is freed even while it is
    // locked, and free runs after the table lock is released.
    if (found == table.blocks.end()) return handle;
    data = found->second.data;
    table.blocks.erase(found);
  }
  std::free(data);
  return 0;
}

std::size_t GlobalSize(HGLOBAL handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  const auto found = table.blocks.find(handle);
  return found == table.blocks.end() ? 0 : found->second.size;
}

}  // namespace pw::platform::memory
