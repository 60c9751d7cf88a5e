// The mapped counter file.
#include "life_cycle/shared_counter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::engine {

namespace {
constexpr off_t kCounterFileSize = sizeof(std::int32_t);
}

SharedCounter::SharedCounter(const std::filesystem::path& file) {
  fd_.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd_.valid()) return;
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Every process that loads the library shares the count, whatever its account.
  if (info.st_uid == ::geteuid() && (info.st_mode & 0777) != 0666) ::fchmod(fd_.get(), 0666);
  // Growing to the size is the same step for each process that gets here first.
  if (info.st_size < kCounterFileSize && ::ftruncate(fd_.get(), kCounterFileSize) != 0) return;
  void* map = ::mmap(nullptr, kCounterFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
  if (map == MAP_FAILED) return;
  value_ = static_cast<std::int32_t*>(map);
}

SharedCounter::~SharedCounter() {
  if (value_) ::munmap(value_, kCounterFileSize);
}

std::int32_t SharedCounter::Add(std::int32_t delta) {
  if (!value_) return 0;
  return std::atomic_ref<std::int32_t>(*value_).fetch_add(delta) + delta;
}

std::int32_t SharedCounter::Load() const {
  if (!value_) return 0;
  return std::atomic_ref<std::int32_t>(*value_).load();
}

}  // namespace pw::engine
