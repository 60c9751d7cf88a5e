// Text from outside made safe to stand in the driver's XML documents.
#include "lld/xml_text.h"

namespace pw::lld {
namespace {

// Each rejected code unit becomes this one unit, so the output is never longer than the input.
constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Below 0x20 only tab, LF and CR pass. Surrogates pass this test; XmlSafeText judges them by
// whether they are paired.
bool IsXmlChar(char16_t c) {
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
  return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

std::u16string XmlSafeText(std::u16string_view text, std::size_t width) {
  // The NUL cut comes before the width cut, so `width` counts only the units before the first NUL.
  const std::size_t nul = text.find(u'\0');
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  // The width counts UTF-16 units and can split a pair. The high half left at the end has no
  // partner, so the loop replaces it.
  if (width < text.size()) text = text.substr(0, width);

  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A valid pair is copied whole and `i` skips its low half. D83D DE00 stays, but D83D followed
    // by 0041 gives FFFD and then 'A'.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out.push_back(c);
      out.push_back(text[++i]);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || !IsXmlChar(c)) {
      out.push_back(kReplacement);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string CdataSection(std::u16string_view text) {
  const std::u16string safe = XmlSafeText(text);
  std::u16string out = u"<![CDATA[";
  std::size_t start = 0;
  // Trace for "a]]>b": the search finds index 1, "a]]" is copied, then "]]><![CDATA[" is added and
  // the search goes on from the '>'. The result is <![CDATA[a]]]]><![CDATA[>b]]>.
  for (std::size_t at = safe.find(u"]]>"); at != std::u16string::npos; at = safe.find(u"]]>", start)) {
    // "]]" closes this section, ">" opens the next one.
    out.append(safe, start, at + 2 - start);
    out.append(u"]]><![CDATA[");
    start = at + 2;
  }
  out.append(safe, start, std::u16string::npos);
  out.append(u"]]>");
  return out;
}

std::u16string Widen(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  // Each byte becomes the code unit of the same value, so bytes above 0x7F turn into U+0080 to
  // U+00FF.
  for (const char c : ascii) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace pw::lld
