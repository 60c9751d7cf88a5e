// The registration-script parser and the register and unregister walks over its key tree.
#include "platform/com/registrar.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "platform/win_error.h"

namespace pw::platform::com {

namespace {

// A script that does not parse, as ATL's registrar answers it.
constexpr HRESULT kScriptError = static_cast<HRESULT>(0x80020009);

// A value parsed from a script. A `d` value sets is_dword and dword, an `s` value sets text, and
// SetValue writes whichever of the two is_dword selects.
struct Value {
  std::u16string name;  // empty: the key's default value
  bool is_dword = false;
  std::u16string text;
  std::uint32_t dword = 0;
};

// A key in the script tree. The flag chooses how Register and Unregister treat it. default_value
// comes from "name = s 'x'", values from `val` lines inside the braces, and keys from nested keys.
struct Node {
  enum class Flag { None, NoRemove, ForceRemove, Delete } flag = Flag::None;
  std::u16string name;
  std::optional<Value> default_value;
  std::vector<Value> values;
  std::vector<Node> keys;
};

// One top-level block: the hive its name selects and the keys listed in its braces.
struct Root {
  registry::RootKey root;
  std::vector<Node> keys;
};

// A recursive-descent parser over one forward pass of the text. pos_ is the cursor, and quoted_
// records whether the last token came from quotes, so that a quoted "{" or "val" is read as a name
// rather than as syntax.
class Parser {
 public:
  Parser(std::string_view text, std::span<const RegistrarReplacement> replacements)
      : text_(text), replacements_(replacements) {}

  // The script is a sequence of blocks of the form "root { body }". Clean end of input returns the
  // roots gathered so far, so an empty script parses to no roots. If an unterminated quote set
  // failed_, the whole script is rejected instead.
  std::optional<std::vector<Root>> Parse() {
    std::vector<Root> roots;
    for (;;) {
      const auto token = Next();
      if (!token) return failed_ ? std::nullopt : std::optional(std::move(roots));
      Root root;
      const std::string name = Upper(*token);
      if (name == "HKCR" || name == "HKEY_CLASSES_ROOT") {
        root.root = registry::HKEY_CLASSES_ROOT;
      } else if (name == "HKLM" || name == "HKEY_LOCAL_MACHINE") {
        root.root = registry::HKEY_LOCAL_MACHINE;
      } else if (name == "HKCU" || name == "HKEY_CURRENT_USER") {
        root.root = registry::HKEY_CURRENT_USER;
      } else {
        return std::nullopt;
      }
      // Passing a null values list makes a `val` line directly under a root a parse error.
      if (!Expect("{") || !Body(root.keys, nullptr)) return std::nullopt;
      roots.push_back(std::move(root));
    }
  }

 private:
  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  // A token: { } = or a word or a quoted text; quoted_ tells which.
  std::optional<std::string> Next() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    quoted_ = false;
    const char c = text_[pos_];
    if (c == '{' || c == '}' || c == '=') {
      ++pos_;
      return std::string(1, c);
    }
    std::string token;
    // Inside quotes, two quote marks stand for one. For example, 'it''s' yields it's. Input that
    // ends before the closing quote sets failed_, so that Parse can tell this apart from a clean
    // end.
    if (c == '\'') {
      quoted_ = true;
      for (++pos_;; ++pos_) {
        if (pos_ >= text_.size()) {
          failed_ = true;
          return std::nullopt;
        }
        if (text_[pos_] == '\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            token.push_back('\'');
            ++pos_;
            continue;
          }
          ++pos_;
          return token;
        }
        token.push_back(text_[pos_]);
      }
    }
    // A bare word ends at whitespace, a brace, '=' or a quote, so `a=b` yields three tokens.
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) && text_[pos_] != '{' &&
           text_[pos_] != '}' && text_[pos_] != '=' && text_[pos_] != '\'') {
      token.push_back(text_[pos_++]);
    }
    return token;
  }

  // The token after the cursor is read and the cursor put back. Whether that token was quoted goes
  // to peeked_quoted_, while quoted_ keeps describing the last token that was consumed.
  std::optional<std::string> Peek() {
    const std::size_t saved = pos_;
    const bool quoted = quoted_;
    auto token = Next();
    pos_ = saved;
    peeked_quoted_ = quoted_;
    quoted_ = quoted;
    return token;
  }

  bool Expect(const char* token) {
    const auto got = Next();
    // A quoted "{" or "=" does not satisfy the check.
    return got && !quoted_ && *got == token;
  }

  // %name% is replaced case-insensitively. When several replacements share a key, the last one
  // wins, because the loop does not stop at the first match. %% gives one percent sign. An
  // unmatched % or an unknown key fails the parse. For example, with MODULE set to C:\app.dll,
  // "%module%,1" becomes "C:\app.dll,1" and "100%%" becomes "100%".
  std::optional<std::u16string> Replace(const std::string& token) {
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
      if (token[i] != '%') {
        out.push_back(token[i]);
        continue;
      }
      const std::size_t end = token.find('%', i + 1);
      if (end == std::string::npos) return std::nullopt;
      if (end == i + 1) {  // %% is a percent sign
        out.push_back('%');
        i = end;
        continue;
      }
      const std::string key = token.substr(i + 1, end - i - 1);
      const RegistrarReplacement* found = nullptr;
      for (const auto& r : replacements_) {
        if (Upper(r.key) == Upper(key)) found = &r;
      }
      if (found == nullptr) return std::nullopt;
      const auto narrow = platform::Utf16ToUtf8(found->value);
      if (!narrow) return std::nullopt;
      out += *narrow;
      i = end;
    }
    return platform::Utf8ToUtf16(out);
  }

  // "= s 'text'" or "= d 'number'" after the name.
  bool ValueAfterName(Value& value) {
    const auto kind = Next();
    if (!kind || quoted_) return false;
    const std::string upper = Upper(*kind);
    const auto text = Next();
    if (!text) return false;
    const auto replaced = Replace(*text);
    if (!replaced) return false;
    if (upper == "S") {
      value.text = *replaced;
      return true;
    }
    if (upper == "D") {
      const auto narrow = platform::Utf16ToUtf8(*replaced);
      if (!narrow || narrow->empty()) return false;
      char* end = nullptr;
      // Base 0 follows C prefixes: "0x10" is 16, "010" is 8 and "10" is 10. Trailing characters or
      // a value above 0xFFFFFFFF reject the script.
      const unsigned long number = std::strtoul(narrow->c_str(), &end, 0);
      if (*end != '\0' || number > 0xFFFFFFFFul) return false;
      value.is_dword = true;
      value.dword = static_cast<std::uint32_t>(number);
      return true;
    }
    return false;
  }

  // Keys and vals up to the closing brace.
  bool Body(std::vector<Node>& keys, std::vector<Value>* values) {
    for (;;) {
      auto token = Next();
      if (!token) return false;
      if (!quoted_ && *token == "}") return true;
      if (!quoted_ && (*token == "{" || *token == "=")) return false;
      const std::string upper = quoted_ ? std::string() : Upper(*token);
      if (upper == "VAL") {
        if (values == nullptr) return false;
        const auto name = Next();
        if (!name) return false;
        Value value;
        const auto replaced = Replace(*name);
        if (!replaced || !Expect("=") || !ValueAfterName(value)) return false;
        value.name = *replaced;
        values->push_back(std::move(value));
        continue;
      }
      Node node;
      if (upper == "NOREMOVE" || upper == "FORCEREMOVE" || upper == "DELETE") {
        node.flag = upper == "NOREMOVE"      ? Node::Flag::NoRemove
                    : upper == "FORCEREMOVE" ? Node::Flag::ForceRemove
                                             : Node::Flag::Delete;
        token = Next();
        if (!token) return false;
      }
      const auto name = Replace(*token);
      // A name that is empty after replacement, such as '', rejects the script.
      if (!name || name->empty()) return false;
      node.name = *name;
      // After the name may come an optional "= kind 'text'" for the default value and then an
      // optional "{ ... }". A key with neither is still created when registering.
      auto after = Peek();
      if (after && !peeked_quoted_ && *after == "=") {
        Next();
        Value value;
        if (!ValueAfterName(value)) return false;
        node.default_value = std::move(value);
        after = Peek();
      }
      if (after && !peeked_quoted_ && *after == "{") {
        Next();
        if (!Body(node.keys, &node.values)) return false;
      }
      keys.push_back(std::move(node));
    }
  }

  std::string_view text_;
  std::span<const RegistrarReplacement> replacements_;
  std::size_t pos_ = 0;
  bool quoted_ = false;
  bool peeked_quoted_ = false;
  bool failed_ = false;
};

// Maps a Win32 error code into the 0x8007 facility using its low 16 bits. For example, 5 becomes
// 0x80070005, and 0 stays S_OK.
HRESULT FromWin32(std::uint32_t error) {
  return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

std::uint32_t SetValue(registry::Key& key, const Value& value) {
  if (value.is_dword) return key.SetDword(value.name, value.dword);
  return key.SetString(value.name, value.text);
}

// A Delete key is removed and nothing else is done, and a key that was already missing counts as
// success. A ForceRemove key is wiped before it is recreated, so stale subkeys do not survive. The
// first error stops the walk, and whatever was already written stays.
std::uint32_t Register(registry::Key& parent, const Node& node) {
  if (node.flag == Node::Flag::Delete) {
    const std::uint32_t error = parent.DeleteTree(node.name);
    return error == win::ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  if (node.flag == Node::Flag::ForceRemove) {
    const std::uint32_t error = parent.DeleteTree(node.name);
    if (error != 0 && error != win::ERROR_FILE_NOT_FOUND) return error;
  }
  registry::Key key;
  std::uint32_t error = key.Create(parent, node.name, registry::KEY_ALL_ACCESS);
  if (error != 0) return error;
  if (node.default_value) {
    Value value = *node.default_value;
    // The default value is always written under the empty name, whatever name the Value holds.
    value.name.clear();
    if ((error = SetValue(key, value)) != 0) return error;
  }
  for (const Value& value : node.values) {
    if ((error = SetValue(key, value)) != 0) return error;
  }
  for (const Node& child : node.keys) {
    if ((error = Register(key, child)) != 0) return error;
  }
  return 0;
}

// Every key not marked NoRemove is deleted with its whole subtree, including Delete and
// ForceRemove keys. A NoRemove key is kept: only its listed values are removed and its children
// are walked. Keys and values that are already missing are ignored.
std::uint32_t Unregister(registry::Key& parent, const Node& node) {
  if (node.flag != Node::Flag::NoRemove) {
    const std::uint32_t error = parent.DeleteTree(node.name);
    return error == win::ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  registry::Key key;
  std::uint32_t error = key.Open(parent, node.name, registry::KEY_ALL_ACCESS);
  if (error == win::ERROR_FILE_NOT_FOUND) return 0;
  if (error != 0) return error;
  for (const Value& value : node.values) {
    error = key.DeleteValue(value.name);
    if (error != 0 && error != win::ERROR_FILE_NOT_FOUND) return error;
  }
  for (const Node& child : node.keys) {
    if ((error = Unregister(key, child)) != 0) return error;
  }
  return 0;
}

}  // namespace

// The whole script is parsed before the registry is touched, so a syntax error changes nothing.
// Registry errors, by contrast, stop partway, and the changes made by earlier roots and keys
// remain.
HRESULT RunRegistrarScript(std::string_view script, std::span<const RegistrarReplacement> replacements,
                           bool do_register, const RegistrarRoots& roots) {
  const auto parsed = Parser(script, replacements).Parse();
  if (!parsed) return kScriptError;
  for (const Root& root : *parsed) {
    registry::Key base;
    std::uint32_t error = 0;
    // When per_user is set, HKCR entries go under HKCU\Software\Classes, which is created if it is
    // missing. Every other root is opened as the hive itself.
    if (root.root == registry::HKEY_CLASSES_ROOT && roots.per_user) {
      error = base.Create(registry::Key(registry::HKEY_CURRENT_USER), u"Software\\Classes", registry::KEY_ALL_ACCESS);
    } else {
      error = base.Open(registry::Key(root.root), u"", registry::KEY_ALL_ACCESS);
    }
    if (error != 0) return FromWin32(error);
    for (const Node& node : root.keys) {
      error = do_register ? Register(base, node) : Unregister(base, node);
      if (error != 0) return FromWin32(error);
    }
  }
  return S_OK;
}

}  // namespace pw::platform::com
