// Small helpers of the settings model over the BSTR XML store.
#include "lld/settings/settings_xml.h"

#include "platform/text.h"

namespace pw::lld {

// When the direct conversion fails, every surrogate code unit (0xD800 to 0xDFFF), paired or lone,
// becomes '?' before converting again, and "?" stands in if even that fails.
std::string LogText(std::u16string_view text) {
  if (auto narrow = platform::Utf16ToUtf8(text)) return *narrow;
  std::u16string cleaned(text);
  for (char16_t& c : cleaned) {
    if (c >= 0xD800 && c <= 0xDFFF) c = u'?';
  }
  return platform::Utf16ToUtf8(cleaned).value_or("?");
}

std::optional<std::u16string> AttributeOf(SettingsStore& store, const char16_t* name) {
  com::Bstr value;
  if (!store.GetAttribute(name, value)) return std::nullopt;
  return value.ToU16String();
}

std::optional<std::u16string> StringAt(SettingsStore& store, std::u16string_view xpath) {
  const std::u16string path(xpath);
  com::Bstr value;
  if (!store.GetString(path.c_str(), value)) return std::nullopt;
  return value.ToU16String();
}

std::optional<std::u16string> NodeName(SettingsStore& store) {
  com::Bstr name;
  if (!store.GetCurrentNodeName(name)) return std::nullopt;
  return name.ToU16String();
}

// XPath 1.0 string literals have no escapes, so the quote the value lacks is used. With both
// quotes present, a"b'c becomes concat("a",'"',"b'c").
std::u16string XPathLiteral(std::u16string_view value) {
  if (value.find(u'"') == std::u16string_view::npos) return u"\"" + std::u16string(value) + u"\"";
  if (value.find(u'\'') == std::u16string_view::npos) return u"'" + std::u16string(value) + u"'";
  // Both quotes: concat() of double-quoted runs, with each double quote given
  // in single quotes.
  std::u16string out = u"concat(";
  std::size_t start = 0;
  bool first = true;
  // The bound is <= so that a value ending in a double quote still emits its final empty run: a"
  // becomes concat("a",'"',"").
  while (start <= value.size()) {
    const std::size_t quote = value.find(u'"', start);
    const std::size_t end = quote == std::u16string_view::npos ? value.size() : quote;
    if (!first) out += u",";
    out += u"\"" + std::u16string(value.substr(start, end - start)) + u"\"";
    first = false;
    if (quote == std::u16string_view::npos) break;
    out += u",'\"'";
    start = quote + 1;
  }
  return out + u")";
}

// Reads at most width bytes and stops at the first NUL, so a full field with no terminator stays
// in bounds. Control bytes other than tab, LF and CR become '?'. Other bytes widen unchanged, 0x7F
// included.
std::u16string DeviceText(const char* bytes, std::size_t width) {
  std::u16string text;
  for (std::size_t i = 0; i < width && bytes[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool allowed = c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
    text.push_back(allowed ? static_cast<char16_t>(c) : u'?');
  }
  return text;
}

}  // namespace pw::lld
