// The process's store of pipe block memory, kept warm between pipes and jobs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pw::engine {

// The memory behind one 4 MiB pipe block. `touched` says that its pages have
// been written, so that they are mapped and a reuse costs no page faults.
class PipeBlockMemory {
 public:
  PipeBlockMemory() = default;
  explicit operator bool() const { return data_ != nullptr; }
  std::uint8_t* data() const { return data_.get(); }
  bool touched() const { return touched_; }
  void MarkTouched() { touched_ = true; }

 private:
  friend class PipeBlockPool;
  struct Free {
    void operator()(std::uint8_t* data) const;
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  bool touched_ = false;
};

// Hands out block memory, the most recently returned first (its pages are the
// likeliest to sit in the processor's caches), and keeps a few returned blocks
// whose pages are mapped, so that a new job does not fault its pipes in again.
class PipeBlockPool {
 public:
  static constexpr std::size_t kBlockBytes = 0x400000;
  // Touched blocks kept between pipes (64 MiB); more are given back to the system.
  static constexpr std::size_t kKeptBlocks = 16;

  // The process's pool. It is never destroyed, so that pipes that outlive
  // static destruction (a job ended at exit) can still give their memory back.
  static PipeBlockPool& Instance();
  PipeBlockPool() { kept_.reserve(kKeptBlocks); }

  // Empty when memory cannot be had.
  PipeBlockMemory Take();
  void Give(PipeBlockMemory memory);
  std::size_t KeptBlocks();

 private:
  std::mutex mutex_;
  std::vector<PipeBlockMemory> kept_;
};

}  // namespace pw::engine
