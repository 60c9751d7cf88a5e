// Parsing the text of a hive file into its tree.
#include "hive_text.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/registry/types.h"
#include "platform/text.h"

namespace pw::platform::registry::detail {

namespace {

// Turns hive text into a tree one line at a time. ParseHiveText cuts the text at each '\n' and
// checks the signature. Each '[...]' line becomes the key that later value lines go to, and each
// value line is read with a LineParser. LineParser is a cursor over one line: Take and TakeWord
// advance only on a match, so a failed try leaves the position for the next one, while Quoted,
// HexDigits and HexBytes consume what they read. A failure stops at once with the line and a
// reason, and the tree keeps what was already added.
class LineParser {
 public:
  explicit LineParser(std::string_view line) : s_(line) {}

  bool AtEnd() const { return pos_ >= s_.size(); }
  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool Take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view word) {
    if (s_.substr(pos_, word.size()) == word) {
      pos_ += word.size();
      return true;
    }
    return false;
  }
  std::size_t pos() const { return pos_; }

  // A quoted string with its escapes, as UTF-16.
  std::optional<std::u16string> Quoted(std::string& why) {
    if (!Take('"')) {
      why = "expected '\"'";
      return std::nullopt;
    }
    std::u16string out;
    std::size_t run_start = pos_;
    // Raw text is gathered as a run of UTF-8 bytes and converted in one piece when an escape or
    // the closing quote ends it, so a multi-byte character is never split; invalid UTF-8 fails
    // here.
    auto flush = [&]() -> bool {
      if (pos_ == run_start) return true;
      auto part = platform::Utf8ToUtf16(s_.substr(run_start, pos_ - run_start));
      if (!part) return false;
      out += *part;
      return true;
    };
    while (true) {
      if (pos_ >= s_.size()) {
        why = "unterminated string";
        return std::nullopt;
      }
      const char c = s_[pos_];
      if (c != '"' && c != '\\') {
        // Raw bytes below 0x20, tabs and line breaks included, must be written as escapes; bytes
        // from 0x80 up pass as parts of UTF-8 sequences.
        if (static_cast<unsigned char>(c) < 0x20) {
          why = "control character in a string";
          return std::nullopt;
        }
        ++pos_;
        continue;
      }
      if (!flush()) {
        why = "text is not valid UTF-8";
        return std::nullopt;
      }
      ++pos_;
      if (c == '"') return out;
      if (pos_ >= s_.size()) {
        why = "unterminated string";
        return std::nullopt;
      }
      const char e = s_[pos_++];
      switch (e) {
        case '\\': out.push_back(u'\\'); break;
        case '"': out.push_back(u'"'); break;
        case 'n': out.push_back(u'\n'); break;
        case 'r': out.push_back(u'\r'); break;
        case 't': out.push_back(u'\t'); break;
        case 'u': {
          std::uint64_t unit = 0;
          if (!HexDigits(4, 4, unit)) {
            why = "\\u needs four hexadecimal digits";
            return std::nullopt;
          }
          out.push_back(static_cast<char16_t>(unit));
          break;
        }
        default:
          why = "unknown escape";
          return std::nullopt;
      }
      run_start = pos_;
    }
  }

  // Between min and max hexadecimal digits.
  bool HexDigits(std::size_t min, std::size_t max, std::uint64_t& value) {
    value = 0;
    std::size_t n = 0;
    // Stops at the first non-digit or after `max` digits, leaving the cursor just past them; with
    // at most 16 digits the 64-bit value cannot overflow.
    while (pos_ < s_.size() && n < max) {
      const char c = s_[pos_];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      value = (value << 4) | static_cast<std::uint64_t>(d);
      ++pos_;
      ++n;
    }
    return n >= min;
  }

  bool HexBytes(std::vector<std::uint8_t>& bytes, std::string& why) {
    SkipBlanks();
    // Nothing after the prefix means empty data; otherwise each byte is two digits, commas
    // between, blanks allowed, so "01, ff" gives {0x01, 0xff} and a trailing comma fails.
    if (AtEnd()) return true;
    while (true) {
      SkipBlanks();
      std::uint64_t byte = 0;
      if (!HexDigits(2, 2, byte)) {
        why = "expected a two-digit hexadecimal byte";
        return false;
      }
      bytes.push_back(static_cast<std::uint8_t>(byte));
      SkipBlanks();
      if (AtEnd()) return true;
      if (!Take(',')) {
        why = "expected ',' between bytes";
        return false;
      }
    }
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// The units in native byte order plus one zero unit: "ab" gives 6 bytes, the last two zero.
std::vector<std::uint8_t> BytesOfString(const std::u16string& text) {
  std::vector<std::uint8_t> data((text.size() + 1) * 2, 0);
  std::memcpy(data.data(), text.data(), text.size() * 2);
  return data;
}

bool ParseValueData(LineParser& p, std::uint32_t& type, std::vector<std::uint8_t>& data, std::string& why) {
  std::uint64_t number = 0;
  // The digits are read as a number, so "dword:2" and "dword:00000002" both store 2, copied in
  // native order.
  if (p.TakeWord("dword:")) {
    if (!p.HexDigits(1, 8, number)) {
      why = "dword needs up to 8 hexadecimal digits";
      return false;
    }
    type = REG_DWORD;
    const auto n = static_cast<std::uint32_t>(number);
    data.resize(4);
    std::memcpy(data.data(), &n, 4);
    return true;
  }
  if (p.TakeWord("qword:")) {
    if (!p.HexDigits(1, 16, number)) {
      why = "qword needs up to 16 hexadecimal digits";
      return false;
    }
    type = REG_QWORD;
    data.resize(8);
    std::memcpy(data.data(), &number, 8);
    return true;
  }
  if (p.TakeWord("hex:")) {
    type = REG_BINARY;
    return p.HexBytes(data, why);
  }
  if (p.TakeWord("hex(")) {
    if (!p.HexDigits(1, 8, number) || !p.Take(')') || !p.Take(':')) {
      why = "hex(type): needs the type in hexadecimal";
      return false;
    }
    type = static_cast<std::uint32_t>(number);
    return p.HexBytes(data, why);
  }
  if (p.TakeWord("multi:")) {
    type = REG_MULTI_SZ;
    p.SkipBlanks();
    std::u16string units;
    while (!p.AtEnd()) {
      auto part = p.Quoted(why);
      if (!part) return false;
      // An empty string would put two zero units together inside the list, a form the writer never
      // emits; "multi:" with nothing after gives only the closing terminator.
      if (part->empty()) {
        why = "a multi-string cannot hold an empty string";
        return false;
      }
      units += *part;
      units.push_back(u'\0');
      p.SkipBlanks();
      if (p.AtEnd()) break;
      if (!p.Take(',')) {
        why = "expected ',' between strings";
        return false;
      }
      p.SkipBlanks();
    }
    // Each string already ends in a zero unit and BytesOfString adds the closing one: "a","b"
    // gives units a,0,b,0,0.
    data = BytesOfString(units);
    return true;
  }
  type = REG_SZ;
  if (p.TakeWord("expand:")) type = REG_EXPAND_SZ;
  auto text = p.Quoted(why);
  if (!text) return false;
  data = BytesOfString(*text);
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool ParseHiveText(std::string_view text, Node& root, ParseError& error) {
  // A UTF-8 byte order mark before the signature is skipped.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Node* current = nullptr;
  std::size_t line_no = 0;
  bool first = true;
  // `first` sends even an empty text through the signature check so it fails; a final '\n' ends
  // the loop without an extra empty line.
  while (!text.empty() || first) {
    ++line_no;
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    error.line = line_no;
    if (first) {
      first = false;
      if (line != kHiveSignature) {
        error.reason = "not a registry hive file (the first line must read \"" + std::string(kHiveSignature) + "\")";
        return false;
      }
      continue;
    }
    // Key lines are not trimmed: '[' must come first and ']' last, so blanks after ']' fail.
    if (!line.empty() && line.front() == '[') {
      if (line.back() != ']') {
        error.reason = "a key line must end with ']'";
        return false;
      }
      const auto path16 = platform::Utf8ToUtf16(line.substr(1, line.size() - 2));
      KeyPath path;
      // SplitKeyPath allows one trailing '\' but a file's key path may not have one; "[]" names
      // the root.
      if (!path16 || SplitKeyPath(*path16, path) != 0 || (!path.empty() && path16->back() == u'\\')) {
        error.reason = "bad key path";
        return false;
      }
      // Every key line starts again from the root and adds missing keys, so a key may come before
      // its parent's line and a repeated line adds to the same key.
      current = &root;
      for (const auto& part : path) current = &current->ChildOrAdd(part);
      continue;
    }
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (current == nullptr) {
      error.reason = "a value before the first key line";
      return false;
    }
    LineParser p(trimmed);
    std::u16string name;
    std::string why;
    // '@' is the default value with the empty name; a quoted name must be non-empty, so "" is
    // refused.
    if (!p.Take('@')) {
      auto quoted = p.Quoted(why);
      if (!quoted) {
        error.reason = "bad value name: " + why;
        return false;
      }
      if (quoted->empty() || CheckValueName(*quoted) != 0) {
        error.reason = "bad value name";
        return false;
      }
      name = std::move(*quoted);
    }
    p.SkipBlanks();
    if (!p.Take('=')) {
      error.reason = "expected '=' after the value name";
      return false;
    }
    p.SkipBlanks();
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (!ParseValueData(p, type, data, why)) {
      error.reason = "bad value data: " + why;
      return false;
    }
    p.SkipBlanks();
    if (!p.AtEnd()) {
      error.reason = "unexpected text after the value";
      return false;
    }
    current->SetValue(name, type, std::move(data));
  }
  return true;
}

}  // namespace pw::platform::registry::detail
