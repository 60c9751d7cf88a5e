// Small readers of /proc and /sys text files.
#include "proc_text.h"

#include <fstream>
#include <limits>
#include <sstream>

namespace pw::platform::system_detail {

std::optional<std::string> ReadTextFile(const std::filesystem::path& path) {
  // Binary mode hands the kernel's bytes over unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Only a hard read error fails the call; an ordinary end of file does not.
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::optional<std::uint64_t> ParseLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Only spaces and tabs are skipped, so a sign, a letter or empty text gives std::nullopt.
  if (i == text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  std::uint64_t value = 0;
  // Parsing stops at the first non-digit, so " 4194304 kB" gives 4194304.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // This checks for overflow before multiplying: value * 10 + digit fits in 64 bits exactly when
    // value <= (max - digit) / 10.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint64_t> FindKilobytes(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  while (start < text.size()) {
    // The last line may have no newline; its end is then the end of the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    // The key must be followed directly by a colon, so the key "Swap" does not match a
    // "SwapTotal:" line.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
      const auto kb = ParseLeadingNumber(line.substr(key.size() + 1));
      // The first line with the key decides the result: a bad number there gives std::nullopt
      // without searching further, and counts above max / 1024 are refused so that the byte value
      // fits.
      if (!kb || *kb > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
      // The count is converted from kilobytes to bytes, so 8388608 kB becomes 8589934592.
      return *kb * 1024;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace pw::platform::system_detail
