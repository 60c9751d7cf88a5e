// Memory below 2 GiB for what travels through the 32-bit Value field: texts, buffers and the page-information record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pw::buttonscanapp {

// One mapping whose every address fits a signed 32-bit field. With
// `guard_page`, the usable bytes end right at an inaccessible page, so that a
// write past the end faults instead of going unnoticed.
class LowMemory {
 public:
  explicit LowMemory(std::size_t size, bool guard_page = false);
  ~LowMemory();
  LowMemory(const LowMemory&) = delete;
  LowMemory& operator=(const LowMemory&) = delete;

  bool ok() const { return data_ != nullptr; }
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The address as the record's Value field carries it.
  std::int32_t value() const { return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(data_)); }
  // Copies `text` with its zero; false when it does not fit.
  bool SetText(std::string_view text);

 private:
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace pw::buttonscanapp
