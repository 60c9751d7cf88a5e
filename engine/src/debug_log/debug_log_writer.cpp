// The process's writer of CVDrv.txt: line prefixes, thread slots and the buffered ring.
#include "debug_log/debug_log_writer.h"

#include "debug_log/debug_log.h"
#include "host/processor.h"
#include "platform/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::engine {

DebugLogWriter::DebugLogWriter(Options options) : options_(std::move(options)) {
  slots_[0] = CurrentLogThreadId();
  if (options_.buffered) {
    ring_.resize(kRingSize);
    flusher_ = std::thread([this] { FlushLoop(); });
  }
}

DebugLogWriter::~DebugLogWriter() {
  if (flusher_.joinable()) {
    {
      std::lock_guard lock(ring_lock_);
      stop_ = true;
    }
    ring_changed_.notify_all();
    flusher_.join();
  }
}

std::size_t DebugLogWriter::SlotOf(std::uint64_t thread_id) const {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots_[i].load(std::memory_order_relaxed) == thread_id) return i;
  }
  return 0;
}

int DebugLogWriter::RegisterThread(std::uint64_t thread_id) {
  for (std::size_t i = 1; i < kSlots; ++i) {
    std::uint64_t expected = 0;
    if (slots_[i].compare_exchange_strong(expected, thread_id)) return 1;
  }
  return 0;
}

int DebugLogWriter::UnregisterThread(std::uint64_t thread_id) {
  for (std::size_t i = 1; i < kSlots; ++i) {
    std::uint64_t expected = thread_id;
    if (slots_[i].compare_exchange_strong(expected, 0)) return 1;
  }
  return 0;
}

int DebugLogWriter::WriteLine(std::string_view text) {
  char line[kMaxLine];
  int used = 0;
  const auto room = [&] { return static_cast<int>(kMaxLine - 2) - used; };  // keep "\r\n"
  const auto append = [&](int n) { used += std::clamp(n, 0, room()); };

  const std::uint64_t thread_id = CurrentLogThreadId();
  if (options_.id_prefix) {
    append(std::snprintf(line + used, room() + 1, "%x-%" PRIx64 ":", static_cast<unsigned>(getpid()), thread_id));
  }
  if (options_.time_prefix) {
    const double ms = options_.clock_mhz > 0
                          ? static_cast<double>(ReadTimeStamp()) * 0.001 / options_.clock_mhz
                          : 0.0;
    append(std::snprintf(line + used, room() + 1, "%.3f : ", ms));
  }
  const std::size_t indent = std::min<std::size_t>(SlotOf(thread_id) * 4, room());
  std::fill_n(line + used, indent, ' ');
  used += static_cast<int>(indent);
  const std::size_t body = std::min<std::size_t>(text.size(), room());
  std::copy_n(text.data(), body, line + used);
  used += static_cast<int>(body);
  line[used++] = '\r';
  line[used++] = '\n';

  std::lock_guard lock(write_lock_);
  if (options_.buffered) {
    PutInRing(std::string_view(line, used));
  } else {
    AppendToFile(options_.file, std::string_view(line, used));
  }
  return used;
}

void DebugLogWriter::PutInRing(std::string_view line) {
  std::unique_lock lock(ring_lock_);
  // A writer that finds the ring nearly full waits for the flusher instead of
  // dropping lines.
  ring_changed_.wait(lock, [&] { return stop_ || kRingSize - (written_ - flushed_) > kMaxLine; });
  if (stop_) return;
  const std::size_t at = written_ % kRingSize;
  const std::size_t first = std::min(line.size(), kRingSize - at);
  std::copy_n(line.data(), first, ring_.data() + at);
  std::copy_n(line.data() + first, line.size() - first, ring_.data());
  written_ += line.size();
}

void DebugLogWriter::FlushLoop() {
  std::unique_lock lock(ring_lock_);
  while (!stop_) {
    ring_changed_.wait_for(lock, std::chrono::milliseconds(10));
    lock.unlock();
    FlushOnce();
    lock.lock();
  }
  lock.unlock();
  FlushOnce();  // what was logged before the stop still reaches the file
}

void DebugLogWriter::FlushOnce() {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  {
    std::lock_guard lock(ring_lock_);
    from = flushed_;
    to = written_;
  }
  if (from == to) return;
  // Only this thread moves flushed_, and writers never touch [flushed_, written_).
  std::string bytes;
  bytes.reserve(to - from);
  for (std::uint64_t i = from; i < to;) {
    const std::size_t at = i % kRingSize;
    const std::size_t n = std::min<std::uint64_t>(to - i, kRingSize - at);
    bytes.append(ring_.data() + at, n);
    i += n;
  }
  AppendToFile(options_.file, bytes);
  {
    std::lock_guard lock(ring_lock_);
    flushed_ = to;
  }
  ring_changed_.notify_all();
}

namespace {

// Tries to make a file of our own at `file` a few times: another account may
// keep planting entries under the name in a folder every account may write.
constexpr int kOwnFileAttempts = 3;

// The log or dump file at `file`, open for appending, when it is a regular file
// of this account's own with no other name. Logs and dumps hold what was
// scanned: never through a link, never into a file another account made first
// (it could read what is appended), never into one of ours that another
// account linked here (a file of ours it may open, such as a lock's, whose
// other name it keeps open), owner-only. Whatever else has the name is removed
// when this account may (root may in a sticky folder) and a file of our own put
// in its place.
platform::UniqueFd OpenOwnLogFile(const std::filesystem::path& file) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 0; attempt < kOwnFileAttempts; ++attempt) {
    platform::UniqueFd fd(::open(file.c_str(), kFlags));
    if (!fd && errno == ENOENT) {
      fd = platform::UniqueFd(::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0600));
      if (!fd && errno == EEXIST) continue;  // made by another meanwhile: look again
    }
    struct stat info {};
    const bool present = fd || errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == EWOULDBLOCK ||
                         errno == EACCES;
    if (fd && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_nlink == 1) {
      if ((info.st_mode & 077) != 0) ::fchmod(fd.get(), 0600);
      return fd;
    }
    if (!present) return {};
    // A link, a folder, a pipe, another account's file or a second name of a file under the name.
    if (::unlink(file.c_str()) != 0 && (errno != EISDIR || ::rmdir(file.c_str()) != 0) && errno != ENOENT) return {};
  }
  return {};
}

}  // namespace

void DebugLogWriter::AppendToFile(const std::filesystem::path& file, std::string_view bytes) {
  const platform::UniqueFd fd = OpenOwnLogFile(file);
  if (!fd) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace pw::engine
