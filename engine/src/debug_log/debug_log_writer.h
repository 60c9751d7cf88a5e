// The process's writer of CVDrv.txt: line prefixes, thread slots and the buffered ring.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace pw::engine {

class DebugLogWriter {
 public:
  struct Options {
    std::filesystem::path file;
    bool time_prefix = true;
    bool id_prefix = true;
    bool buffered = true;
    double clock_mhz = 0;  // time-stamp counter rate; 0 prints time 0
  };

  // A composed line (prefix, indent, text and "\r\n") never exceeds this many
  // bytes; longer texts are cut so that the line end survives.
  static constexpr std::size_t kMaxLine = 256;
  static constexpr std::size_t kRingSize = 0x80000;
  static constexpr std::size_t kSlots = 8;

  // Slot 0 belongs to the thread that creates the writer.
  explicit DebugLogWriter(Options options);
  // Stops the flushing thread after it has written every line still buffered.
  ~DebugLogWriter();
  DebugLogWriter(const DebugLogWriter&) = delete;
  DebugLogWriter& operator=(const DebugLogWriter&) = delete;

  // Writes one line of `text`; returns the line's length in bytes.
  int WriteLine(std::string_view text);

  int RegisterThread(std::uint64_t thread_id);
  int UnregisterThread(std::uint64_t thread_id);

  // Appends bytes to `file`, creating it when missing; failures drop the bytes.
  static void AppendToFile(const std::filesystem::path& file, std::string_view bytes);

 private:
  std::size_t SlotOf(std::uint64_t thread_id) const;
  void PutInRing(std::string_view line);
  void FlushLoop();
  void FlushOnce();

  const Options options_;
  std::array<std::atomic<std::uint64_t>, kSlots> slots_{};
  std::mutex write_lock_;  // keeps lines whole and in order

  // Buffered mode: bytes [flushed_, written_) of the ring wait for the file.
  std::mutex ring_lock_;
  std::condition_variable ring_changed_;
  std::vector<char> ring_;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;
  bool stop_ = false;
  std::thread flusher_;
};

}  // namespace pw::engine
