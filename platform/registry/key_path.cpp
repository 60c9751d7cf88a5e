// Key path and value name checks.
#include "key_path.h"

#include "platform/registry/types.h"
#include "platform/win_error.h"

namespace pw::platform::registry::detail {

// Checks and splits names given as UTF-16, returning Windows error codes. IsValidUtf16 requires
// each unit in D800–DBFF to be followed by one in DC00–DFFF, and no DC00–DFFF unit to stand alone.
// CheckValueName accepts the empty name.
bool IsValidUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// `out` is cleared first and filled as components pass, so a failure leaves the ones before the
// bad part; "A\B\" gives {A, B} and "A\\B" fails on its empty part.
std::uint32_t SplitKeyPath(std::u16string_view path, KeyPath& out) {
  out.clear();
  if (path.empty()) return win::ERROR_SUCCESS;
  if (path.front() == u'\\') return win::ERROR_INVALID_PARAMETER;
  if (path.back() == u'\\') path.remove_suffix(1);
  if (!IsValidUtf16(path)) return win::ERROR_INVALID_PARAMETER;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find(u'\\', start);
    const std::u16string_view part = path.substr(start, end == std::u16string_view::npos ? path.npos : end - start);
    if (part.empty()) return win::ERROR_INVALID_PARAMETER;
    for (char16_t c : part) {
      if (c < 0x20 || c == 0x7F) return win::ERROR_INVALID_PARAMETER;
    }
    if (part.size() > kMaxKeyNameChars) return win::ERROR_BADKEY;
    if (out.size() >= kMaxKeyDepth) return win::ERROR_INVALID_PARAMETER;
    out.emplace_back(part);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return win::ERROR_SUCCESS;
}

std::uint32_t CheckValueName(std::u16string_view name) {
  if (name.size() > kMaxValueNameChars || !IsValidUtf16(name)) return win::ERROR_INVALID_PARAMETER;
  return win::ERROR_SUCCESS;
}

KeyPath Join(const KeyPath& base, const KeyPath& tail) {
  KeyPath out = base;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace pw::platform::registry::detail
