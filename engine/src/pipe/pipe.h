// The ring buffer that carries one scan stream between two engine threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "pipe/pipe_block_pool.h"
#include "platform/system/temp_file.h"

namespace pw::engine {

// Raised by construction when the pipe's storage cannot be had; the text is
// what scan job control reports ("bad allocation", or a disk-mode text, those
// of a full disk beginning with "DISK_FULL").
class PipeAllocationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How much free memory one pipe may take: the available physical memory
// divided by `divider`, never more than `hard_limit`. Scan job control sets
// both per job.
struct PipeMemoryBudget {
  std::int64_t divider = 2;
  std::int64_t hard_limit = 0x8000000;
};

// One writer thread and one reader thread; both ends block, the reader until
// enough data is there, the writer until enough room is free. Both copy in
// pieces and publish each piece at once, so the two threads copy side by side
// instead of taking turns. In memory mode the
// pipe is a ring of 4 MiB blocks that grows while the writer runs ahead; when
// even the minimum does not fit the memory budget, it lives in one temporary
// file of the maximum size instead.
class Pipe {
 public:
  static constexpr std::int64_t kBlockSize = 0x400000;

  // Sizes round up to the next multiple of 4 MiB strictly above them.
  static std::int64_t RoundSize(std::int64_t size);

  // `available_memory` is the free physical memory the budget divides.
  Pipe(std::int64_t minimum, std::int64_t maximum, PipeMemoryBudget budget, std::int64_t available_memory);
  Pipe(std::int64_t minimum, std::int64_t maximum, PipeMemoryBudget budget);
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool Reset();
  // A null destination discards the bytes. False once a transfer of the disk
  // pipe failed: its bytes can no longer be trusted (reported as a full disk).
  bool Read(std::uint32_t size, void* destination);
  // A null source moves the write position without copying. False when the
  // disk pipe could not store the bytes.
  bool Write(std::uint32_t size, const void* source);
  void WaitFree(std::int64_t size);
  void WaitFreeAndPageCount(std::int64_t size, std::uint32_t page);
  bool IsHighUsage();
  void WaitLowUsage();
  bool IsBufferFull(std::uint32_t size);
  bool Enlarge();
  void SetMaximumPageCount(std::uint32_t count);
  void IncreasePageCount();
  void DecreasePageCount();

  // Counters for tests and the job's logs.
  std::int64_t Total();
  std::int64_t Free();
  std::int64_t Data();
  std::int64_t MaximumAllocateSize();
  std::int64_t MinimizeAllocateSize();
  std::uint32_t CurrentPageCount();
  bool IsDiskMode();
  // A transfer of the disk pipe failed since the last Reset.
  bool Failed();

 private:
  // A block of the ring. Its memory is attached while it may hold bytes: the
  // writer attaches memory when it enters the block and the reader hands it
  // back to the pipe's spares when it leaves the block, so a pipe whose reader
  // keeps up cycles through a few warm blocks whatever its Total. The pipe owns
  // exactly as much memory as its blocks count (attached plus spares), so the
  // writer never lacks memory for a block that was counted.
  struct Block {
    Block* next = nullptr;
    PipeBlockMemory memory;
  };
  struct Position {
    Block* block = nullptr;
    std::int64_t offset = 0;
  };

  // A new block whose memory waits among the spares; null when memory fails.
  Block* NewBlock();
  void LinkAfterWriteBlock(Block* block);
  bool UnreadDataAheadOfWriter() const;
  void ReleaseStorage();
  // Memory mode: a block gets memory from the spares (under the mutex).
  void AttachMemory(Block* block);
  // Memory mode: the block the writer is about to fill gets memory (under the mutex).
  void AttachWriteMemory(Block* block);
  // Memory mode: the reader has left `block`; its memory goes back to the spares
  // unless the writer is in it.
  void DetachReadMemory(Block* block);
  // One piece within one block of the ring or the file; false when the disk
  // file did not take or give every byte.
  bool TransferPiece(const Position& position, std::int64_t piece, std::uint8_t* to, const std::uint8_t* from);
  void Advance(Position& position, std::int64_t piece) const;
  // The writer wake test shared by Read and DecreasePageCount; true when the
  // writer is to be released (its recorded need is then cleared and its flag set).
  bool ReleaseWriterLocked();
  // Waits for the flag the other side sets; spins a moment first, because the
  // other side is usually about to set it.
  void WaitForFlag(std::unique_lock<std::mutex>& lock, std::atomic<bool>& flag, std::condition_variable& cv);

  const std::int64_t memory_limit_;
  std::mutex mutex_;
  std::condition_variable read_ready_cv_;
  std::condition_variable write_ready_cv_;
  std::atomic<bool> read_ready_{false};   // auto-reset: the woken reader clears it
  std::atomic<bool> write_ready_{false};  // auto-reset: the woken writer clears it
  // The reader copies a piece outside the mutex; Enlarge moves unread bytes only between its pieces.
  bool reader_busy_ = false;
  std::condition_variable reader_idle_cv_;

  std::vector<std::unique_ptr<Block>> blocks_;  // owns the ring's blocks
  std::vector<PipeBlockMemory> spares_;         // memory of blocks that hold no bytes
  Block* writer_block_ = nullptr;               // the block the writer is copying into
  std::optional<platform::TempFile> file_;      // disk mode only
  std::int64_t total_ = 0;
  std::int64_t free_ = 0;
  std::int64_t data_ = 0;
  std::int64_t maximum_ = 0;
  std::int64_t minimum_ = 0;
  std::int64_t block_size_ = kBlockSize;
  Position read_;
  Position write_;
  std::int64_t read_wait_size_ = 0;
  std::int64_t write_wait_size_ = 0;
  std::uint32_t wait_page_ = 0;
  std::uint32_t maximum_pages_ = 0;
  std::uint32_t current_pages_ = 0;
  bool failed_ = false;
};

}  // namespace pw::engine
