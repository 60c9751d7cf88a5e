// The option text of the configure command: keys followed by decimal numbers, searched anywhere in the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw::qppw5150 {

class OptionText {
 public:
  explicit OptionText(std::string text) : text_(std::move(text)) {}
  // The text a record's Value addresses (none: empty).
  static OptionText FromValue(std::int32_t value);

  // The number right after the first occurrence of `key`; nullopt when the key
  // is missing or no 32-bit number follows it.
  std::optional<std::int32_t> Number(std::string_view key) const;
  bool Has(std::string_view key) const { return text_.find(key) != std::string::npos; }
  std::int32_t NumberOr(std::string_view key, std::int32_t fallback) const { return Number(key).value_or(fallback); }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace pw::qppw5150
