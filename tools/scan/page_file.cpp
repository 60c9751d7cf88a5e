// One page's file, written as its bytes arrive and published under its name only when whole.
#include "page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cerrno>
#include <cstring>

#include "run_leftovers.h"

namespace pw::scan {

namespace {

// SOI and the JFIF APP0 segment up to its densities.
constexpr std::size_t kJfifHeadBytes = 18;

// What a user acts on for the errors a page file meets most.
std::string InWords(int error) {
  const std::string system = std::strerror(error);
  switch (error) {
    case ENOSPC: return "the disk is full (" + system + ")";
    case EDQUOT: return "your disk quota is used up (" + system + ")";
    case EROFS: return "the folder is on a read-only file system (" + system + ")";
    case EACCES:
    case EPERM: return "you may not write there (" + system + ")";
    default: return system;
  }
}

// A new file beside `path` with the mode a user's files get (0666 less the
// umask); -1 with errno when none can be made.
int CreateTemp(const std::filesystem::path& path, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                                  std::to_string(counter++) + ".part"))
               .string();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : ENOSPC;
      return InWords(error);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

}  // namespace

PageFile::PageFile(std::filesystem::path path, const PageStart& start) : path_(std::move(path)) {
  if (!start.jpeg && ((start.bytes_per_pixel != 1 && start.bytes_per_pixel != 3) || start.width == 0)) {
    failure_ = "cannot write " + path_.string() + ": the page holds no 8-bit grey or RGB image";
    return;
  }
  fd_ = CreateTemp(path_, temp_);
  if (fd_ < 0) {
    failure_ = "cannot write in " + path_.parent_path().string() + ": " + InWords(errno);
    temp_.clear();
    return;
  }
  // The run is being ended: no page starts any more.
  if (!RunLeftovers::Process().AddPart(temp_)) {
    failure_ = "the scan was interrupted";
    return;
  }
  jpeg_lines_ = start.jpeg_lines;
  x_dpi_ = start.x_dpi;
  y_dpi_ = start.y_dpi;
  if (start.jpeg) return;
  line_bytes_ = start.LineBytes();
  png_.emplace();
  if (std::string failed = png_->Start(fd_, start.width, start.bytes_per_pixel, start.x_dpi, start.y_dpi);
      !failed.empty()) {
    failure_ = Failed(png_->error(), failed);
  }
}

PageFile::~PageFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    RunLeftovers::Process().DropPart(temp_);
  }
}

std::string PageFile::Failed(int error, const std::string& why) {
  return "cannot write " + path_.filename().string() + " in " + path_.parent_path().string() + ": " +
         (error != 0 ? InWords(error) : why);
}

std::string PageFile::Add(const std::uint8_t* bytes, std::size_t size) {
  if (!failure_.empty()) return failure_;
  if (!png_) {
    if (!jpeg_head_written_) {
      const std::size_t take = std::min(size, kJfifHeadBytes - jpeg_head_.size());
      jpeg_head_.insert(jpeg_head_.end(), bytes, bytes + take);
      bytes += take;
      size -= take;
      if (jpeg_head_.size() < kJfifHeadBytes) return {};
      if (std::string failed = FlushJpegHead(); !failed.empty()) return failed;
    }
    int error = 0;
    if (std::string failed = WriteAll(fd_, bytes, size, error); !failed.empty()) failure_ = Failed(error, failed);
    return failure_;
  }
  // Whole lines go to the encoder; a line's start waits for its rest.
  if (!partial_.empty()) {
    const std::size_t take = std::min(size, line_bytes_ - partial_.size());
    partial_.insert(partial_.end(), bytes, bytes + take);
    bytes += take;
    size -= take;
    if (partial_.size() < line_bytes_) return {};
    if (std::string failed = png_->Row(partial_.data()); !failed.empty()) return failure_ = Failed(png_->error(), failed);
    partial_.clear();
  }
  for (; size >= line_bytes_; bytes += line_bytes_, size -= line_bytes_) {
    if (std::string failed = png_->Row(bytes); !failed.empty()) return failure_ = Failed(png_->error(), failed);
  }
  partial_.assign(bytes, bytes + size);
  return {};
}

std::string PageFile::FlushJpegHead() {
  jpeg_head_written_ = true;
  std::vector<std::uint8_t>& head = jpeg_head_;
  // The scanner's JFIF header gives an aspect ratio only: viewers then show
  // the page at 72 dpi. Units 1 (dots per inch) and the densities say its size.
  static constexpr std::uint8_t kJfifApp0[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01};
  const bool jfif = head.size() >= kJfifHeadBytes && head[0] == 0xFF && head[1] == 0xD8 &&
                    std::equal(std::begin(kJfifApp0), std::begin(kJfifApp0) + 9, head.begin() + 2);
  if (jfif && x_dpi_ != 0 && y_dpi_ != 0) {
    head[13] = 1;
    head[14] = static_cast<std::uint8_t>(x_dpi_ >> 8);
    head[15] = static_cast<std::uint8_t>(x_dpi_);
    head[16] = static_cast<std::uint8_t>(y_dpi_ >> 8);
    head[17] = static_cast<std::uint8_t>(y_dpi_);
  }
  int error = 0;
  if (std::string failed = WriteAll(fd_, head.data(), head.size(), error); !failed.empty()) {
    return failure_ = Failed(error, failed);
  }
  head = {};
  return {};
}

std::string PageFile::Publish() {
  if (!failure_.empty()) return failure_;
  if (!png_ && !jpeg_head_written_) {
    if (std::string failed = FlushJpegHead(); !failed.empty()) return failed;
  }
  if (png_) {
    if (std::string failed = png_->Finish(); !failed.empty()) return failure_ = Failed(png_->error(), failed);
  }
  // The bytes are on the disk before the name points at them.
  if (::fsync(fd_) != 0) return failure_ = Failed(errno, "");
  struct stat info {};
  if (::fstat(fd_, &info) == 0) file_bytes_ = static_cast<std::uint64_t>(info.st_size);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return failure_ = Failed(errno, "");
  // Named, and its folder synced, so that a page reported as written survives a power loss.
  if (const int error = RunLeftovers::Process().PublishPart(temp_, path_); error != 0) {
    return failure_ = "cannot create " + path_.string() + ": " + InWords(error);
  }
  temp_.clear();
  return {};
}

}  // namespace pw::scan
