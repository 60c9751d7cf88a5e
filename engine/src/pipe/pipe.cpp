// The ring buffer that carries one scan stream between two engine threads.
#include "pipe/pipe.h"

#include "debug_log/debug_log.h"
#include "platform/system/memory_status.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>

namespace pw::engine {

namespace {

// Available memory divided by the budget's divider (a divider of zero or less counts as 1), capped
// at hard_limit. With 8 GiB available, divider 4 and a 1 GiB hard limit, the result is 1 GiB.
std::int64_t MemoryLimit(PipeMemoryBudget budget, std::int64_t available) {
  const std::int64_t divider = budget.divider > 0 ? budget.divider : 1;
  return std::min(available / divider, budget.hard_limit);
}

// One delete-on-close file of the whole size, its space reserved now; failures
// carry the texts that scan job control reports (a full disk as "DISK_FULL:...").
platform::TempFile CreateDiskFile(std::int64_t size) {
  try {
    return platform::TempFile::Create(static_cast<std::uint64_t>(size));
  } catch (const platform::TempFileError& error) {
    switch (error.failure()) {
      case platform::TempFileFailure::NoTempFolder: throw PipeAllocationError("Can not get temp path");
      case platform::TempFileFailure::CannotCreate: throw PipeAllocationError("Can not create temp file");
      case platform::TempFileFailure::DiskFull: throw PipeAllocationError("DISK_FULL:Set End of File Error");
    }
    // Any other failure kind gets the same text as CannotCreate.
    throw PipeAllocationError("Can not create temp file");
  }
}

// Bytes a side copies before it publishes them to the other side.
constexpr std::int64_t kPiece = 0x40000;
// Pauses a waiting side spins before it sleeps (a few microseconds).
constexpr int kSpinRounds = 256;

inline void CpuRelax() {
#if defined(__i386__) || defined(__x86_64__)
  // The pause hint is used on x86 only; on other targets the spin loop runs without it.
  __builtin_ia32_pause();
#endif
}

}  // namespace

// Each message carries this pipe's address, so the logs of several pipes can be told apart; the
// macro works only inside members.
#define PIPE_LOG(format, ...) LogMessage(2, "Pipe=%" PRIxPTR " " format, reinterpret_cast<std::uintptr_t>(this), ##__VA_ARGS__)

// A whole block is always added, even for exact multiples: 0 becomes kBlockSize and 2*kBlockSize
// becomes 3*kBlockSize. So minimum and maximum are never below one block.
std::int64_t Pipe::RoundSize(std::int64_t size) { return (size / kBlockSize + 1) * kBlockSize; }

// Takes the current free physical memory; the other constructor accepts that figure as an
// argument.
Pipe::Pipe(std::int64_t minimum, std::int64_t maximum, PipeMemoryBudget budget)
    : Pipe(minimum, maximum, budget, static_cast<std::int64_t>(platform::GetMemoryStatus().ullAvailPhys)) {}

Pipe::Pipe(std::int64_t minimum, std::int64_t maximum, PipeMemoryBudget budget, std::int64_t available_memory)
    : memory_limit_(MemoryLimit(budget, available_memory)) {
  maximum_ = RoundSize(maximum);
  minimum_ = RoundSize(minimum);
  // A maximum below the minimum is raised to it.
  if (maximum_ < minimum_) maximum_ = minimum_;
  PIPE_LOG("Allocate size = %" PRId64 " ~ %" PRId64, minimum_, maximum_);
  // Reset builds the storage and throws PipeAllocationError when it cannot.
  Reset();
}

Pipe::~Pipe() { ReleaseStorage(); }

// The caller holds mutex_ or is the destructor. The memories go back to the shared pool, and the
// Block objects are destroyed.
void Pipe::ReleaseStorage() {
  PipeBlockPool& pool = PipeBlockPool::Instance();
  // Spares first: the attached memory, given last, is the warmest and is taken first.
  while (!spares_.empty()) {
    pool.Give(std::move(spares_.back()));
    spares_.pop_back();
  }
  for (const std::unique_ptr<Block>& block : blocks_) pool.Give(std::move(block->memory));
  blocks_.clear();
  writer_block_ = nullptr;
}

Pipe::Block* Pipe::NewBlock() {
  // nothrow new and a pool with nothing to give both come out as nullptr; the unique_ptr then
  // frees a half-made block.
  auto block = std::unique_ptr<Block>(new (std::nothrow) Block);
  if (!block) return nullptr;
  PipeBlockMemory memory = PipeBlockPool::Instance().Take();
  if (!memory) return nullptr;
  try {
    // Room for both first, so that neither push can fail after the other.
    spares_.reserve(blocks_.size() + 1);
    blocks_.reserve(blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    PipeBlockPool::Instance().Give(std::move(memory));
    return nullptr;
  }
  // The new block's memory starts as a spare and is attached only when the writer enters the
  // block. Blocks and memories therefore stay one-to-one, and AttachMemory can always pop a spare.
  spares_.push_back(std::move(memory));
  blocks_.push_back(std::move(block));
  return blocks_.back().get();
}

bool Pipe::Reset() {
  std::lock_guard lock(mutex_);
  current_pages_ = 0;
  maximum_pages_ = 0;
  wait_page_ = 0;
  ReleaseStorage();
  file_.reset();

  // Disk mode applies when the memory limit is below the minimum. The ring is one file of maximum_
  // bytes treated as a single block of that size, with a null block pointer, so Advance wraps the
  // offset back to 0.
  if (memory_limit_ < minimum_) {
    minimum_ = maximum_;
    block_size_ = maximum_;
    file_ = CreateDiskFile(maximum_);
    total_ = maximum_;
    read_ = write_ = Position{nullptr, 0};
  } else {
    // Memory mode: the maximum is clamped to the limit, and the ring starts with two blocks linked
    // to each other.
    maximum_ = std::min(maximum_, memory_limit_);
    block_size_ = kBlockSize;
    Block* first = NewBlock();
    Block* second = first ? NewBlock() : nullptr;
    if (second == nullptr) {
      ReleaseStorage();
      throw PipeAllocationError("bad allocation");
    }
    first->next = second;
    second->next = first;
    Block* last = second;
    // Blocks are added until the minimum is covered. A minimum of 3*kBlockSize + 1 rounds to
    // 4*kBlockSize, which gives four blocks.
    while (static_cast<std::int64_t>(blocks_.size()) * kBlockSize < minimum_) {
      Block* block = NewBlock();
      if (block == nullptr) {
        ReleaseStorage();
        throw PipeAllocationError("bad allocation");
      }
      // The new block goes after last and points back to first, so the ring stays closed.
      block->next = first;
      last->next = block;
      last = block;
    }
    total_ = static_cast<std::int64_t>(blocks_.size()) * kBlockSize;
    read_ = write_ = Position{first, 0};
  }
  // Everything is free, no data is held, no side is waiting, and the failure flag starts clear.
  free_ = total_;
  data_ = 0;
  failed_ = false;
  read_wait_size_ = 0;
  write_wait_size_ = 0;
  PIPE_LOG("Reset Total=%" PRId64 " Free=%" PRId64 " Data=%" PRId64, total_, free_, data_);
  return true;
}

void Pipe::AttachMemory(Block* block) {
  // A block keeps its memory until the reader leaves it and DetachReadMemory takes it back.
  if (block->memory) return;
  // As many memories as blocks, and this block has none: a spare is there.
  block->memory = std::move(spares_.back());
  spares_.pop_back();
  block->memory.MarkTouched();
}

void Pipe::AttachWriteMemory(Block* block) {
  // writer_block_ marks the block the writer copies into outside the lock, so the reader's detach
  // leaves it alone.
  writer_block_ = block;
  AttachMemory(block);
}

void Pipe::DetachReadMemory(Block* block) {
  // The writer's current or in-use block keeps its memory. Otherwise the memory returns to the
  // spares for the next block the writer enters.
  if (block == write_.block || block == writer_block_ || !block->memory) return;
  spares_.push_back(std::move(block->memory));  // never grows: capacity is one per block
}

// The caller holds mutex_.
void Pipe::Advance(Position& position, std::int64_t piece) const {
  position.offset += piece;
  // Pieces never cross a block's end (callers cap them at block_size_ - offset), so equality is
  // enough to detect the end.
  if (position.offset == block_size_) {
    position.offset = 0;
    if (position.block != nullptr) position.block = position.block->next;
  }
}

// When both to and from are given, to wins. On disk a short transfer is a failure; in memory the
// copy always succeeds. With both null nothing is copied, which is how Read discards data.
bool Pipe::TransferPiece(const Position& position, std::int64_t piece, std::uint8_t* to, const std::uint8_t* from) {
  if (file_) {
    if (to != nullptr) {
      PIPE_LOG("Read file from offset %" PRId64 " size=%" PRId64, position.offset, piece);
      return file_->ReadAt(static_cast<std::uint64_t>(position.offset), to, static_cast<std::size_t>(piece)) ==
             static_cast<std::size_t>(piece);
    }
    if (from != nullptr) {
      PIPE_LOG("file Write to offset %" PRId64 " size=%" PRId64, position.offset, piece);
      return file_->WriteAt(static_cast<std::uint64_t>(position.offset), from, static_cast<std::size_t>(piece)) ==
             static_cast<std::size_t>(piece);
    }
    return true;
  }
  if (to != nullptr) {
    PIPE_LOG("Read Copy from %" PRIxPTR "+%" PRId64 " size=%" PRId64,
             reinterpret_cast<std::uintptr_t>(position.block), position.offset, piece);
    std::memcpy(to, position.block->memory.data() + position.offset, static_cast<std::size_t>(piece));
  } else if (from != nullptr) {
    PIPE_LOG("Memory Write Copy to %" PRIxPTR "+%" PRId64 " size=%" PRId64,
             reinterpret_cast<std::uintptr_t>(position.block), position.offset, piece);
    std::memcpy(position.block->memory.data() + position.offset, from, static_cast<std::size_t>(piece));
  }
  return true;
}

// The caller holds the lock, and it is held again on return. The side first spins briefly without
// the lock, then sleeps on cv. The flag is consumed, so one release lets exactly one wait finish.
void Pipe::WaitForFlag(std::unique_lock<std::mutex>& lock, std::atomic<bool>& flag, std::condition_variable& cv) {
  lock.unlock();
  for (int spin = 0; spin < kSpinRounds && !flag.load(std::memory_order_acquire); ++spin) CpuRelax();
  lock.lock();
  cv.wait(lock, [&] { return flag.load(std::memory_order_relaxed); });
  flag.store(false, std::memory_order_relaxed);
}

// Blocks until all size bytes are taken. A null destination discards them. Returns false once any
// transfer since Reset has failed, whether a read or a write.
bool Pipe::Read(std::uint32_t size, void* destination) {
  PIPE_LOG("Read==>");
  auto* to = static_cast<std::uint8_t*>(destination);
  std::unique_lock lock(mutex_);
  PIPE_LOG("Read Total=%" PRId64 " Free=%" PRId64 " Data=%" PRId64, total_, free_, data_);
  std::int64_t remaining = size;
  while (remaining > 0) {
    // Take what is there in pieces, so that the writer fills the ring while
    // the reader empties it.
    const std::int64_t want = std::min(remaining, kPiece);
    // Waits for one piece, not the whole size, so a read larger than the ring still progresses. A
    // 1 MiB read waits for kPiece (256 KiB) at a time.
    while (data_ < want) {
      read_wait_size_ = want;
      WaitForFlag(lock, read_ready_, read_ready_cv_);
    }
    Position position = read_;
    // The piece also stops at the block's end: at offset kBlockSize - 100, the piece is 100 bytes
    // however much data there is.
    const std::int64_t piece = std::min({remaining, data_, kPiece, block_size_ - position.offset});
    // While reader_busy_ is set, Enlarge will not move the tail of a shared block that is being
    // copied.
    reader_busy_ = true;
    lock.unlock();

    const bool transferred = TransferPiece(position, piece, to, nullptr);
    if (to != nullptr) to += piece;

    lock.lock();
    reader_busy_ = false;
    reader_idle_cv_.notify_one();
    if (!transferred) failed_ = true;
    Block* left = position.block;
    Advance(position, piece);
    read_ = position;
    // The memory of a fully read block returns to the spares unless the writer is in that block.
    if (left != nullptr && position.offset == 0) DetachReadMemory(left);
    data_ -= piece;
    free_ += piece;
    remaining -= piece;
    // The space just freed may satisfy a waiting writer's size and page condition.
    if (ReleaseWriterLocked()) {
      PIPE_LOG("Set write data ready");
      write_ready_cv_.notify_one();
    }
  }
  PIPE_LOG("Read after read free space Total=%" PRId64 " Free=%" PRId64 " Data=%" PRId64, total_, free_, data_);
  PIPE_LOG("Read write wait size=%" PRId64, write_wait_size_);
  // failed_ stays set until Reset, so later reads report an earlier failure too.
  const bool ok = !failed_;
  lock.unlock();
  PIPE_LOG("Read<==");
  return ok;
}

// The caller holds mutex_ and notifies when this returns true. Release needs free_ >=
// write_wait_size_, and the page count at or below wait_page_ when that is set. After
// WaitFreeAndPageCount(low, 1), for example, free_ must reach low and current_pages_ must be 0 or
// 1.
bool Pipe::ReleaseWriterLocked() {
  if (write_wait_size_ == 0 && wait_page_ == 0) return false;
  PIPE_LOG("wait size=%" PRId64 " wait page=%u  FreeSize=%" PRId64 " PageCount=%u", write_wait_size_, wait_page_,
           free_, current_pages_);
  const bool release =
      write_wait_size_ != 0 && free_ >= write_wait_size_ && (wait_page_ == 0 || wait_page_ >= current_pages_);
  if (release) {
    write_wait_size_ = 0;
    wait_page_ = 0;
    write_ready_.store(true, std::memory_order_release);
  }
  return release;
}

// True when the writer sits in the reader's block behind the reader, or at the same offset with
// data held (the ring full and wrapped). Unread data then runs from read_.offset to the block's
// end and on into the next block.
bool Pipe::UnreadDataAheadOfWriter() const {
  return write_.block == read_.block && (write_.offset < read_.offset || (write_.offset == read_.offset && data_ != 0));
}

void Pipe::LinkAfterWriteBlock(Block* block) {
  block->next = write_.block->next;
  write_.block->next = block;
}

bool Pipe::Write(std::uint32_t size, const void* source) {
  PIPE_LOG("Write==>");
  std::unique_lock lock(mutex_);
  PIPE_LOG("Write Total=%" PRId64 " Free=%" PRId64 " Data=%" PRId64, total_, free_, data_);
  const auto need = static_cast<std::int64_t>(size);
  // Memory mode only: the ring grows, up to maximum_, before anything is written.
  while (!file_ && total_ < maximum_) {
    if (UnreadDataAheadOfWriter()) {
      // A block linked in here would split the data the reader has not taken.
      if (write_.offset < read_.offset && read_.offset - write_.offset < need) {
        PIPE_LOG("write & read in same block %" PRIxPTR ", Write offset %" PRId64 " Read offset %" PRId64
                 " data size %" PRId64,
                 reinterpret_cast<std::uintptr_t>(write_.block), write_.offset, read_.offset, data_);
        LogMessage(2, "graw size skipped (Need wait), write & read in same block and may overran existed data");
      }
      break;
    }
    // When the next block is the reader's, growth is judged by the room left in the writer's
    // block; otherwise by total free space. Needing 100 KiB with 40 KiB left in the block adds a
    // block.
    const bool grow = write_.block->next == read_.block ? need >= block_size_ - write_.offset : free_ < need;
    if (!grow) break;
    Block* block = NewBlock();
    // Failing to grow is not an error.
    if (block == nullptr) break;  // the writer waits for the reader instead
    LinkAfterWriteBlock(block);
    // The new block's memory stays a spare until the writer reaches it.
    total_ += block_size_;
    free_ += block_size_;
    PIPE_LOG("Write graw size Total=%" PRId64 " Free=%" PRId64 " Data=%" PRId64, total_, free_, data_);
  }
  const auto* from = static_cast<const std::uint8_t*>(source);
  std::int64_t remaining = need;
  bool ok = true;
  while (remaining > 0) {
    // Store what fits in pieces, each published at once, so that the reader
    // empties the ring while the writer fills it.
    const std::int64_t want = std::min(remaining, kPiece);
    // Waits for one piece of free space, not the whole size, so writes larger than the ring
    // progress.
    while (free_ < want) {
      write_wait_size_ = want;
      PIPE_LOG("Need to wait free for size=%" PRId64, want);
      WaitForFlag(lock, write_ready_, write_ready_cv_);
    }
    Position position = write_;
    const std::int64_t piece = std::min({remaining, free_, kPiece, block_size_ - position.offset});
    // The memory is attached, and the block marked, before unlocking, so the reader cannot detach
    // it mid-copy.
    if (!file_) AttachWriteMemory(position.block);
    lock.unlock();

    if (remaining == need) PIPE_LOG("start to write data");
    const bool transferred = TransferPiece(position, piece, nullptr, from);
    if (from != nullptr) from += piece;

    lock.lock();
    // failed_ also makes later Reads report failure; ok reports only this call.
    if (!transferred) failed_ = ok = false;
    Advance(position, piece);
    write_ = position;
    writer_block_ = nullptr;
    data_ += piece;
    free_ -= piece;
    remaining -= piece;
    // The reader is woken only once enough data for its pending piece is there.
    if (read_wait_size_ != 0 && data_ >= read_wait_size_) {
      read_wait_size_ = 0;
      read_ready_.store(true, std::memory_order_release);
      PIPE_LOG("Set read data ready");
      read_ready_cv_.notify_one();
    }
  }
  PIPE_LOG("Write after write free space Total=%" PRId64 " Free=%" PRId64 " Data=%" PRId64, total_, free_, data_);
  PIPE_LOG("Write read wait size=%" PRId64, read_wait_size_);
  lock.unlock();
  PIPE_LOG("Write<==");
  return ok;
}

// A single wait: release comes only once free_ reaches size. A size of 0, or enough free space,
// returns at once.
void Pipe::WaitFree(std::int64_t size) {
  PIPE_LOG("WaitFree==> size=%" PRId64, size);
  std::unique_lock lock(mutex_);
  if (size != 0 && free_ < size) {
    PIPE_LOG("need to wait ");
    write_wait_size_ = size;
    WaitForFlag(lock, write_ready_, write_ready_cv_);
  }
  lock.unlock();
  PIPE_LOG("WaitFree<== ");
}

void Pipe::WaitFreeAndPageCount(std::int64_t size, std::uint32_t page) {
  PIPE_LOG("WaitFreeAndPageCount==> size=%" PRId64 " page=%u", size, page);
  std::unique_lock lock(mutex_);
  // Waits only when the page count is also above page; the release then needs both conditions.
  if (size != 0 && free_ < size && page < current_pages_) {
    PIPE_LOG("need to wait ");
    write_wait_size_ = size;
    wait_page_ = page;
    WaitForFlag(lock, write_ready_, write_ready_cv_);
  }
  lock.unlock();
  PIPE_LOG("WaitFree<== ");
}

bool Pipe::IsHighUsage() {
  PIPE_LOG("==>IsHighUsage");
  bool high = false;
  {
    std::lock_guard lock(mutex_);
    PIPE_LOG("Free size (%" PRId64 ") + MaximumAllocateSize(%" PRId64 ") - TotalBufferSize(%" PRId64
             ") : MinimizeAllocateSize(%" PRId64 ")",
             free_, maximum_, total_, minimum_);
    PIPE_LOG("MaximumPage Count = %u : Current Page Count= %u", maximum_pages_, current_pages_);
    // High when free space plus unallocated room (maximum_ - total_) is below the minimum, or when
    // the page limit is reached. With a minimum of 4 blocks, a maximum and total of 16, and 3
    // blocks free, 3 < 4 gives high.
    high = free_ + maximum_ - total_ < minimum_ || (maximum_pages_ != 0 && current_pages_ >= maximum_pages_);
  }
  PIPE_LOG("<==IsHighUsage ret=%d", high ? 1 : 0);
  return high;
}

void Pipe::WaitLowUsage() {
  std::int64_t low = 0;
  bool page_condition = false;
  {
    std::lock_guard lock(mutex_);
    PIPE_LOG("Allocate size = %" PRId64 " ~ %" PRId64, minimum_, maximum_);
    PIPE_LOG("MaximumPage Count = %u : Current Page Count= %u", maximum_pages_, current_pages_);
    // The target is the larger of maximum - minimum and minimum, capped at the total. With a
    // minimum of 4 blocks, a maximum of 16 and a total of 10, max(12, 4) = 12 is capped to 10. On
    // disk minimum_ equals maximum_, so the target is the whole file.
    low = std::min(std::max(maximum_ - minimum_, minimum_), total_);
    page_condition = maximum_pages_ != 0 && current_pages_ >= maximum_pages_;
    PIPE_LOG("Low size = %" PRId64 " ", low);
  }
  if (low == 0) return;
  if (page_condition) {
    // Once the page limit is reached, the writer also waits until at most one page is counted.
    WaitFreeAndPageCount(low, 1);
  } else {
    WaitFree(low);
  }
}

bool Pipe::IsBufferFull(std::uint32_t size) {
  PIPE_LOG("==>IsBufferFull");
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    full = free_ < static_cast<std::int64_t>(size);
  }
  PIPE_LOG("<==IsBufferFull ret=%d", full ? 1 : 0);
  return full;
}

bool Pipe::Enlarge() {
  PIPE_LOG(" ==>Enlarge buffer");
  bool ok = false;
  {
    std::unique_lock lock(mutex_);
    // A disk pipe cannot grow; its answer false is reported as a memory failure.
    if (!file_) {
      // When the writer sits behind unread data of its own block, the new block
      // takes over that data (below): the reader must not be copying it now.
      if (UnreadDataAheadOfWriter()) reader_idle_cv_.wait(lock, [&] { return !reader_busy_; });
      // Checked again after the wait, since the reader may have moved on in the meantime.
      const bool split = UnreadDataAheadOfWriter();
      // On failure nothing changes, and the answer is false.
      if (Block* block = NewBlock(); block != nullptr) {
        LinkAfterWriteBlock(block);
        if (split) {
          // The unread tail of the shared block moves, at the same offset, into
          // the new block that now follows it; the reader goes on from there,
          // and the writer gets the rest of its block and the new block's head.
          AttachMemory(block);
          std::copy(read_.block->memory.data() + read_.offset, read_.block->memory.data() + block_size_,
                    block->memory.data() + read_.offset);
          read_.block = block;
        }
        total_ += block_size_;
        free_ += block_size_;
        ok = true;
        PIPE_LOG("Graw size Total=%" PRId64 " Free=%" PRId64 " Data=%" PRId64, total_, free_, data_);
      }
    }
  }
  PIPE_LOG(" <==Enlarge buffer ret=%d", ok ? 1 : 0);
  return ok;
}

void Pipe::SetMaximumPageCount(std::uint32_t count) {
  PIPE_LOG("SetMaximumPageCount=%u", count);
  std::lock_guard lock(mutex_);
  // 0 turns the page limit off; IsHighUsage and WaitLowUsage test for it.
  maximum_pages_ = count;
}

void Pipe::IncreasePageCount() {
  std::lock_guard lock(mutex_);
  ++current_pages_;
  PIPE_LOG("IncreasePageCount after=%u", current_pages_);
}

void Pipe::DecreasePageCount() {
  std::unique_lock lock(mutex_);
  // The count never goes below 0.
  if (current_pages_ > 0) --current_pages_;
  PIPE_LOG("DecreasePageCount after=%u", current_pages_);
  // One fewer page may satisfy a writer waiting in WaitFreeAndPageCount.
  if (ReleaseWriterLocked()) {
    PIPE_LOG("Set write data ready");
    write_ready_cv_.notify_one();
  }
}

// Each accessor reads under the mutex, but the value may change as soon as it returns.
std::int64_t Pipe::Total() { std::lock_guard lock(mutex_); return total_; }
std::int64_t Pipe::Free() { std::lock_guard lock(mutex_); return free_; }
std::int64_t Pipe::Data() { std::lock_guard lock(mutex_); return data_; }
std::int64_t Pipe::MaximumAllocateSize() { std::lock_guard lock(mutex_); return maximum_; }
std::int64_t Pipe::MinimizeAllocateSize() { std::lock_guard lock(mutex_); return minimum_; }
std::uint32_t Pipe::CurrentPageCount() { std::lock_guard lock(mutex_); return current_pages_; }
bool Pipe::IsDiskMode() { std::lock_guard lock(mutex_); return file_.has_value(); }
bool Pipe::Failed() { std::lock_guard lock(mutex_); return failed_; }

}  // namespace pw::engine
