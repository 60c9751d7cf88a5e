// A temporary file that is deleted on close and whose space is reserved at creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pw::platform {

// Why a temporary file could not be made.
enum class TempFileFailure {
  NoTempFolder,  // the temporary folder is missing or not a folder
  CannotCreate,  // the file could not be created in it
  DiskFull,      // its space could not be reserved (no room, or a size the file system cannot hold)
};

class TempFileError : public std::runtime_error {
 public:
  TempFileError(TempFileFailure failure, int error_number, const std::string& message)
      : std::runtime_error(message), failure_(failure), error_number_(error_number) {}
  TempFileFailure failure() const { return failure_; }
  int error_number() const { return error_number_; }  // errno of the failing call

 private:
  TempFileFailure failure_;
  int error_number_;
};

// The temporary folder: $TMPDIR (or TMP, TEMP, TEMPDIR) when set, else /tmp.
// Throws TempFileError(NoTempFolder) when it is not an existing folder.
std::filesystem::path TempFolder();

// A file without a name (O_TMPFILE; where the file system lacks it, a mkstemp
// file unlinked at once), so it vanishes when closed or when the process dies.
// Its whole size is allocated at creation, so a full disk shows there and not
// in the middle of a scan. Readers and writers at offsets may share it from
// several threads: each transfer is one positioned call.
class TempFile {
 public:
  // Throws TempFileError.
  static TempFile Create(std::uint64_t size, const std::filesystem::path& folder = TempFolder());

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  std::uint64_t size() const { return size_; }
  int fd() const { return fd_; }

  // Bytes read or written at the offset: fewer than asked only at the file's
  // end (reads) or on an I/O error.
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t length) const;
  std::size_t WriteAt(std::uint64_t offset, const void* data, std::size_t length);

 private:
  TempFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  void Close() noexcept;

  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace pw::platform
