// Test fixtures: the data-source stand-in loaded by path and driven through its control surface, and buffers below 2 GiB.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dylib/library.h"
#include "platform/twain/twain.h"
#include "qppw5150/hardware_interface.h"
#include "twainds/script_control.h"

namespace pw::qppw5150::testing {

// The source library the module loads; the test loads the same file, so both
// meet one instance of the source.
class SourceLibrary {
 public:
  SourceLibrary() : library_(dylib::Library::Open(PW5150DS_LIBRARY)) {
    if (library_.IsLoaded()) control_ = library_.Function<twainds::ControlFunction>(twainds::kControlExportName)();
    if (control_ != nullptr) control_->Reset();
  }
  twainds::ScriptControl& control() { return *control_; }
  bool loaded() const { return control_ != nullptr; }
  static std::u16string Path() {
    const std::string narrow = PW5150DS_LIBRARY;
    return std::u16string(narrow.begin(), narrow.end());
  }

 private:
  dylib::Library library_;
  twainds::ScriptControl* control_ = nullptr;
};

// Memory whose address fits the record's 32-bit Value field (below 2 GiB in the 64-bit build).
class LowBuffer {
 public:
  explicit LowBuffer(std::size_t size) : size_(size) {
#if defined(__x86_64__)
    constexpr int kLow = MAP_32BIT;
#else
    constexpr int kLow = 0;
#endif
    data_ = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | kLow, -1, 0);
    if (data_ == MAP_FAILED) data_ = nullptr;
  }
  ~LowBuffer() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  LowBuffer(const LowBuffer&) = delete;
  LowBuffer& operator=(const LowBuffer&) = delete;
  template <typename T = std::uint8_t>
  T* as() const { return static_cast<T*>(data_); }
  std::int32_t value() const { return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(data_)); }
  void SetText(const std::string& text) { std::memcpy(data_, text.c_str(), text.size() + 1); }

 private:
  void* data_ = nullptr;
  std::size_t size_;
};

// A rule answering one triplet (and capability).
inline twainds::ScriptRule Rule(std::uint32_t group, std::uint16_t data_type, std::uint16_t message,
                                std::uint16_t cap, std::uint16_t rc, std::uint16_t condition = 0,
                                std::int32_t uses = -1) {
  twainds::ScriptRule rule;
  rule.group = group;
  rule.data_type = data_type;
  rule.message = message;
  rule.cap = cap;
  rule.return_code = rc;
  rule.condition = condition;
  rule.uses = uses;
  return rule;
}

// A capability answer with a container of these bytes.
inline twainds::ScriptRule ContainerRule(std::uint16_t message, std::uint16_t cap, std::uint16_t con_type,
                                         std::vector<std::uint8_t> bytes, std::int32_t uses = -1) {
  twainds::ScriptRule rule = Rule(twain::DG_CONTROL, twain::DAT_CAPABILITY, message, cap, twain::TWRC_SUCCESS, 0, uses);
  rule.has_container = true;
  rule.con_type = con_type;
  rule.container = std::move(bytes);
  return rule;
}

// Container bytes: item type, then little-endian fields.
class Bytes {
 public:
  Bytes& u16(std::uint16_t v) { return put(&v, 2); }
  Bytes& u32(std::uint32_t v) { return put(&v, 4); }
  Bytes& fix(std::int16_t whole, std::uint16_t frac = 0) { return u16(static_cast<std::uint16_t>(whole)).u16(frac); }
  Bytes& text(const std::string& t, std::size_t size) {
    std::vector<std::uint8_t> field(size, 0);
    std::memcpy(field.data(), t.data(), std::min(t.size(), size));
    bytes_.insert(bytes_.end(), field.begin(), field.end());
    return *this;
  }
  Bytes& raw(std::size_t n, std::uint8_t v = 0) {
    bytes_.insert(bytes_.end(), n, v);
    return *this;
  }
  operator std::vector<std::uint8_t>() const { return bytes_; }
  std::vector<std::uint8_t> get() const { return bytes_; }

 private:
  Bytes& put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  std::vector<std::uint8_t> bytes_;
};

// The module's defaults for a feeder scan, as the application hands them over.
inline _QPSCANINFO DefaultInfo() {
  _QPSCANINFO info{};
  info.Flatbed = 1;
  info.ADF = 2;
  info.Sheetfed = 0;
  info.ScanHardware = QPSCANHRDW_ADF;
  info.Intensity = 50;
  info.Contrast = 50;
  info.Threshold = 50;
  info.Xresolution = 200;
  info.Yresolution = 200;
  info.DataType = QPSCANMODE_GREY;
  info.PixelBits = 8;
  info.Window = {0, 0, 1700, 2200};
  info.WidthPixels = 1700;
  info.WidthBytes = 1700;
  info.Lines = 2200;
  info.MaxBufferSize = 64000;
  return info;
}

}  // namespace pw::qppw5150::testing
