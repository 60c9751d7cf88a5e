// Sealed memory files: the size is fixed when the buffer is made, so no process can pull pages from under another's mapping.
#include "shared_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <limits>

namespace pw::vbuffer {

namespace {
// With shrinking and growing both sealed, a mapping of the whole file stays backed for as long as
// it exists.
constexpr unsigned kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW;

std::uint8_t* MapWhole(int fd, std::uint64_t size) {
  // Refuses a size of zero or one too large for size_t. The whole file is mapped shared and
  // read-write, so writes reach every process mapping it.
  if (size == 0 || size > std::numeric_limits<std::size_t>::max()) return nullptr;
  void* base = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return base == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(base);
}
}  // namespace

std::shared_ptr<SharedBuffer> SharedBuffer::Create(std::uint64_t size) {
  // The size must fit off_t for ftruncate.
  if (size == 0 || size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return nullptr;
  platform::UniqueFd fd(::memfd_create("pw5150-vbuffer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) return nullptr;
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0) return nullptr;
  // Seals are added after ftruncate, because once growing is sealed the size cannot be set.
  // F_SEAL_SEAL blocks any later seal changes.
  if (::fcntl(fd.get(), F_ADD_SEALS, kRequiredSeals | F_SEAL_SEAL) != 0) return nullptr;
  std::uint8_t* base = MapWhole(fd.get(), size);
  if (base == nullptr) return nullptr;
  return std::shared_ptr<SharedBuffer>(new SharedBuffer(std::move(fd), size, base));
}

// Only the shrink and grow seals are required; other seals are accepted. The size comes from
// fstat, since a received file brings no length of its own.
std::shared_ptr<SharedBuffer> SharedBuffer::Import(platform::UniqueFd fd) {
  if (!fd) return nullptr;
  const int seals = ::fcntl(fd.get(), F_GET_SEALS);
  if (seals < 0 || (static_cast<unsigned>(seals) & kRequiredSeals) != kRequiredSeals) return nullptr;
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0 || info.st_size <= 0) return nullptr;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::uint8_t* base = MapWhole(fd.get(), size);
  if (base == nullptr) return nullptr;
  return std::shared_ptr<SharedBuffer>(new SharedBuffer(std::move(fd), size, base));
}

// Unmaps first; fd_ closes the file in its own destructor afterwards.
SharedBuffer::~SharedBuffer() { ::munmap(base_, static_cast<std::size_t>(size_)); }

// Written as a subtraction so offset + length cannot wrap. offset == size with length 0 yields the
// end pointer.
std::uint8_t* SharedBuffer::Range(std::uint64_t offset, std::uint64_t length) const {
  if (offset > size_ || length > size_ - offset) return nullptr;
  return base_ + offset;
}

// The test is half-open: [base_, base_ + size_).
bool SharedBuffer::Holds(const void* pointer) const {
  const auto* p = static_cast<const std::uint8_t*>(pointer);
  return p >= base_ && p < base_ + size_;
}

}  // namespace pw::vbuffer
