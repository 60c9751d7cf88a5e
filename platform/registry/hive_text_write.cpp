// Writing a hive's tree as the text of its file.
#include "hive_text.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/registry/types.h"
#include "platform/text.h"

namespace pw::platform::registry::detail {

// Turns a tree into hive text. WriteHiveText writes the signature, and WriteKey walks the keys
// depth first, writing one "[path]" line per key and one line per value. AppendData uses a
// readable form only when the data has the exact layout ParseValueData builds for that type;
// otherwise it writes the raw bytes with their type in hex form, so the data reads back byte for
// byte. dword and qword data are copied as native integers.
static_assert(std::endian::native == std::endian::little, "registry data is stored little-endian as on Windows");

namespace {

constexpr char kHex[] = "0123456789abcdef";

// A trailing odd byte is dropped; both callers require an even size first.
std::u16string UnitsOf(const std::vector<std::uint8_t>& data) {
  std::u16string units(data.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data.data(), units.size() * 2);
  return units;
}

void AppendQuoted(std::string& out, std::u16string_view text) {
  out.push_back('"');
  std::size_t run_start = 0;
  auto flush = [&](std::size_t end) {
    if (end > run_start) out += *platform::Utf16ToUtf8(text.substr(run_start, end - run_start));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const char* escape = nullptr;
    char unit_escape[8] = {};
    if (c == u'\\') escape = "\\\\";
    else if (c == u'"') escape = "\\\"";
    else if (c == u'\n') escape = "\\n";
    else if (c == u'\r') escape = "\\r";
    else if (c == u'\t') escape = "\\t";
    else if (c < 0x20 || c == 0x7F) {
      unit_escape[0] = '\\';
      unit_escape[1] = 'u';
      for (int k = 0; k < 4; ++k) unit_escape[2 + k] = kHex[(c >> (12 - 4 * k)) & 0xF];
      escape = unit_escape;
    }
    if (escape != nullptr) {
      flush(i);
      out += escape;
      run_start = i + 1;
    }
  }
  flush(text.size());
  out.push_back('"');
}

// The text of a string value when its data is exactly one valid string and its
// terminator (the form Key::SetString writes).
std::optional<std::u16string> PlainString(const std::vector<std::uint8_t>& data) {
  // Bytes 61 00 00 00 give "a"; data with no final zero unit, an inner zero or a lone surrogate
  // gives nullopt and so the hex form.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string units = UnitsOf(data);
  if (units.back() != u'\0') return std::nullopt;
  units.pop_back();
  if (units.find(u'\0') != std::u16string::npos || !IsValidUtf16(units)) return std::nullopt;
  return units;
}

// The strings of a multi-string value whose data is exactly the canonical form:
// non-empty strings each with a terminator, then one more terminator (an empty
// list is a single terminator).
std::optional<std::vector<std::u16string>> PlainMulti(const std::vector<std::uint8_t>& data) {
  // Units a,0,b,0,0 give {"a","b"}, the loop stopping when `start` reaches the last zero;
  // a,0,0,b,0,0 fails at the empty string, as the parser refuses one.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  const std::u16string units = UnitsOf(data);
  std::vector<std::u16string> list;
  if (units.size() == 1) return units[0] == u'\0' ? std::optional(list) : std::nullopt;
  if (units[units.size() - 1] != u'\0' || units[units.size() - 2] != u'\0') return std::nullopt;
  std::size_t start = 0;
  while (start < units.size() - 1) {
    const std::size_t end = units.find(u'\0', start);
    if (end == start) return std::nullopt;
    std::u16string part = units.substr(start, end - start);
    if (!IsValidUtf16(part)) return std::nullopt;
    list.push_back(std::move(part));
    start = end + 1;
  }
  return list;
}

// Fixed width with leading zeros: 2 over 8 digits gives "00000002".
void AppendHexNumber(std::string& out, std::uint64_t value, int digits) {
  for (int k = digits - 1; k >= 0; --k) out.push_back(kHex[(value >> (4 * k)) & 0xF]);
}

// Strings or multi-strings in a non-canonical layout, and dwords or qwords of another size, fall
// through to the hex form with their type.
void AppendData(std::string& out, const Value& v) {
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    if (auto text = PlainString(v.data)) {
      if (v.type == REG_EXPAND_SZ) out += "expand:";
      AppendQuoted(out, *text);
      return;
    }
  } else if (v.type == REG_MULTI_SZ) {
    if (auto list = PlainMulti(v.data)) {
      out += "multi:";
      for (std::size_t i = 0; i < list->size(); ++i) {
        if (i != 0) out.push_back(',');
        AppendQuoted(out, (*list)[i]);
      }
      return;
    }
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    std::uint32_t n;
    std::memcpy(&n, v.data.data(), 4);
    out += "dword:";
    AppendHexNumber(out, n, 8);
    return;
  } else if (v.type == REG_QWORD && v.data.size() == 8) {
    std::uint64_t n;
    std::memcpy(&n, v.data.data(), 8);
    out += "qword:";
    AppendHexNumber(out, n, 16);
    return;
  }
  if (v.type == REG_BINARY) {
    out += "hex:";
  } else {
    char buffer[16];
    // Lowercase hex without padding, which the parser reads as one to eight digits.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.type, 16).ptr;
    out += "hex(";
    out.append(buffer, end);
    out += "):";
  }
  for (std::size_t i = 0; i < v.data.size(); ++i) {
    if (i != 0) out.push_back(',');
    out.push_back(kHex[v.data[i] >> 4]);
    out.push_back(kHex[v.data[i] & 0xF]);
  }
}

// Each key line follows a blank line. The root gets "[]" only when it has values, but every other
// key gets its line even when empty, so empty keys survive. The root's children have no leading
// '\', which SplitKeyPath would refuse.
void WriteKey(std::string& out, const Node& node, const std::string& path, bool is_root) {
  if (!is_root || !node.values().empty()) {
    out += "\n[";
    out += path;
    out += "]\n";
    for (const auto& v : node.values()) {
      if (v.name.empty()) out.push_back('@');
      else AppendQuoted(out, v.name);
      out.push_back('=');
      AppendData(out, v);
      out.push_back('\n');
    }
  }
  for (const auto& [folded, child] : node.children()) {
    std::string child_path = path;
    if (!is_root) child_path.push_back('\\');
    child_path += *platform::Utf16ToUtf8(child->name());
    WriteKey(out, *child, child_path, false);
  }
}

}  // namespace

std::string WriteHiveText(const Node& root) {
  std::string out(kHiveSignature);
  out.push_back('\n');
  WriteKey(out, root, std::string(), true);
  return out;
}

}  // namespace pw::platform::registry::detail
