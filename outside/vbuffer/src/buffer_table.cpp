// Buffer names: unique per process, found only in the space they were filed in.
#include "buffer_table.h"

#include <unistd.h>

#include <string>

namespace pw::vbuffer {

namespace {
std::u16string Decimal(std::uint64_t value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}
// Names made here never exceed this many characters of the caller's text.
constexpr std::size_t kMaxBaseLength = 64;
}  // namespace

BufferTable& BufferTable::Instance() {
  static BufferTable table;
  return table;
}

std::u16string BufferTable::File(std::uint64_t space, std::u16string_view base,
                                 std::shared_ptr<SharedBuffer> buffer) {
  std::lock_guard lock(mutex_);
  Prune();
  // The process id keeps the names of two processes apart, the counter those of one.
  std::u16string name(base.substr(0, kMaxBaseLength));
  name += u"-" + Decimal(static_cast<std::uint64_t>(::getpid())) + u"-" + Decimal(next_++);
  names_[{space, name}] = buffer;
  return name;
}

bool BufferTable::FileAs(std::uint64_t space, const std::u16string& name, std::shared_ptr<SharedBuffer> buffer) {
  std::lock_guard lock(mutex_);
  Prune();
  auto [it, added] = names_.try_emplace({space, name}, buffer);
  return added;
}

std::shared_ptr<SharedBuffer> BufferTable::Find(std::uint64_t space, const std::u16string& name) {
  std::lock_guard lock(mutex_);
  const auto it = names_.find({space, name});
  return it == names_.end() ? nullptr : it->second.lock();
}

void BufferTable::Prune() {
  for (auto it = names_.begin(); it != names_.end();) {
    it = it->second.expired() ? names_.erase(it) : std::next(it);
  }
}

}  // namespace pw::vbuffer
