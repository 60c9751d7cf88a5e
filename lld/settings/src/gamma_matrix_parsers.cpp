// ParseGamma and ParseMatrix: the hexadecimal tables of the settings documents.
#include <cstring>

#include "lld/settings/scanner_settings_base.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

namespace {

// Line breaks become blanks and runs of blanks fold to one.
std::u16string FoldBlanks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n') c = u' ';
    // For example, "a\r\n b" becomes "a b".
    if (c == u' ' && !out.empty() && out.back() == u' ') continue;
    out.push_back(c);
  }
  return out;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads "0x" and then up to `digits` hex digits at `pos`, as "0x%<digits>X"
// reads them; false when the prefix does not match or no digit follows.
bool ReadHexAt(const std::u16string& text, std::size_t pos, int digits, std::uint32_t& value) {
  if (pos + 2 > text.size() || text[pos] != u'0' || text[pos + 1] != u'x') return false;
  std::size_t at = pos + 2;
  while (at < text.size() && text[at] == u' ') ++at;  // %X skips blanks first
  value = 0;
  int read = 0;
  // Reading stops at the digit limit, at a non-hex character or at the end. With 2 digits, "0xFF"
  // gives 255 and "0x1G" gives 1.
  while (read < digits && at < text.size() && HexDigit(text[at]) >= 0) {
    value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[at]));
    ++at;
    ++read;
  }
  return read > 0;
}

}  // namespace

bool CKELScannerSettingsBase::ParseHex(std::u16string_view text, int count, int stride, int digits,
                                       const char* what, std::uint32_t* values) {
  const std::u16string folded = FoldBlanks(text);
  // count entries sit stride apart, and the last has no trailing blank. Gamma needs 256 × 5 − 1 =
  // 1279 characters and the matrix needs 9 × 6 − 1 = 53. Longer text passes, and the extra is
  // ignored.
  if (folded.size() < static_cast<std::size_t>(count * stride - 1)) {
    LogError("%s failed because of wrong string length", what);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    // Each value is read at the fixed offset i × stride, so after folding the entries must be
    // exactly stride characters apart.
    if (!ReadHexAt(folded, static_cast<std::size_t>(i * stride), digits, values[i])) {
      LogError("%s failed because of bad value", what);
      return false;
    }
  }
  return true;
}

bool CKELScannerSettingsBase::ParseGamma(std::u16string_view text, std::uint8_t* out) {
  support::CFuncTraceHolder trace(*this, "ParseGamma");
  if (trace) trace->TraceMsg("pbyData = 0x%p", static_cast<void*>(out));
  if (out == nullptr) {
    LogError("ParseGamma failed because of invalid pbyData");
    return false;
  }
  std::uint32_t values[256];
  if (!ParseHex(text, 256, 5, 2, "ParseGamma", values)) return false;
  // In 16-bit mode, out must hold 512 bytes: each pair gets 0 first and the value second.
  // Otherwise out holds 256 bytes.
  if (IsGamma16Bit()) {
    for (int i = 0; i < 256; ++i) {
      out[2 * i] = 0;
      out[2 * i + 1] = static_cast<std::uint8_t>(values[i]);
    }
  } else {
    for (int i = 0; i < 256; ++i) out[i] = static_cast<std::uint8_t>(values[i]);
  }
  return true;
}

bool CKELScannerSettingsBase::ParseMatrix(std::u16string_view text, std::uint16_t* out) {
  support::CFuncTraceHolder trace(*this, "ParseMatrix");
  if (trace) trace->TraceMsg("pMatrix = 0x%p", static_cast<void*>(out));
  if (out == nullptr) {
    LogError("ParseMatrix failed because of invalid pMatrix");
    return false;
  }
  std::uint32_t values[9];
  if (!ParseHex(text, 9, 6, 3, "ParseMatrix", values)) return false;
  // Three hex digits give at most 0xFFF, which always fits 16 bits.
  for (int i = 0; i < 9; ++i) out[i] = static_cast<std::uint16_t>(values[i]);
  return true;
}

}  // namespace pw::lld
