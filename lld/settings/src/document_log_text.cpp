// A settings document for a log line, with the texts of its network secrets masked.
#include <array>

#include "lld/settings/settings_xml.h"
#include "support/log/secret_redactor.h"

namespace pw::lld {
namespace {

// The elements of a NetworkSettings element whose texts are passwords and keys.
constexpr std::array<std::u16string_view, 2> kSecretElements = {u"AdminPass", u"SecurityKey"};

bool EndsName(char16_t c) { return c == u'>' || c == u'/' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Masks the content of every `name` element in `text`. A document that cannot
// be parsed may lack the end tag: the rest of the text is masked then.
void MaskElement(std::u16string& text, std::u16string_view name) {
  const std::u16string open = u"<" + std::u16string(name);
  const std::u16string close = u"</" + std::u16string(name);
  std::size_t at = 0;
  while ((at = text.find(open, at)) != std::u16string::npos) {
    const std::size_t after = at + open.size();
    if (after < text.size() && !EndsName(text[after])) {
      at = after;
      continue;
    }
    const std::size_t tag_end = text.find(u'>', after);
    if (tag_end == std::u16string::npos) {
      text.erase(after);
      return;
    }
    if (text[tag_end - 1] == u'/') {
      at = tag_end;
      continue;
    }
    const std::size_t start = tag_end + 1;
    std::size_t end = text.find(close, start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) {
      const std::string_view mask = support::kRedactedText;
      text.replace(start, end - start, std::u16string(mask.begin(), mask.end()));
    }
    at = start;
  }
}

}  // namespace

std::string DocumentLogText(std::u16string_view document) {
  std::u16string text(document);
  for (const std::u16string_view name : kSecretElements) MaskElement(text, name);
  return LogText(text);
}

}  // namespace pw::lld
