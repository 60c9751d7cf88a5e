// MetadataTemplate and MetadataDocument: the template taken apart into literal text and leaf slots, and a block's fill.
#include "lld/metadata_template.h"

#include <string>

#include "lld/xml_text.h"

namespace pw::lld {
namespace {

// Only ASCII letters, digits, underscore, hyphen and dot are accepted, so a tag with attributes or
// a namespace colon fails to parse.
bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'-' || c == u'.';
}

// The text as the XML store writes a text node.
std::u16string EscapedText(std::u16string_view value) {
  std::u16string out;
  out.reserve(value.size());
  // The text first passes through XmlSafeText. Then &, < and > and carriage return are escaped,
  // while quotes stay as they are.
  for (const char16_t c : XmlSafeText(value)) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'\r': out += u"&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

// An element with its text, or empty as the XML store writes it.
void AppendElement(std::u16string& out, std::u16string_view name, std::u16string_view text) {
  out += u'<';
  out += name;
  // Empty text gives the self-closing form: name Side with no text writes <Side/>, and with Back
  // writes <Side>Back</Side>.
  if (text.empty()) {
    out += u"/>";
    return;
  }
  out += u'>';
  out += text;
  out += u"</";
  out += name;
  out += u'>';
}

}  // namespace

// The text is read in one pass. Markup and white space that belong to no leaf pile up as literal
// text. Each leaf, whether self-closing or holding only text, becomes a slot with its path and its
// template text. The literal before each slot is stored with it, and two more literals are added
// at the end. So literals_ always holds two more entries than slots_. Any malformed input gives
// nullopt.
std::optional<MetadataTemplate> MetadataTemplate::Parse(std::u16string_view text) {
  MetadataTemplate shape;
  std::vector<std::u16string> open;  // names of the elements entered
  std::u16string literal;
  std::size_t at = 0;
  const auto path_of = [&open](std::u16string_view leaf) {
    std::u16string path;
    for (const std::u16string& name : open) path += u"/" + name;
    return path + u"/" + std::u16string(leaf);
  };
  const auto is_blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (at < text.size() && is_blank(text[at])) ++at;
  while (at < text.size()) {
    if (text[at] != u'<') {
      // Only white space may stand between elements.
      if (!is_blank(text[at]) || open.empty()) return std::nullopt;
      literal += text[at++];
      continue;
    }
    const bool closing = at + 1 < text.size() && text[at + 1] == u'/';
    std::size_t end = at + (closing ? 2 : 1);
    while (end < text.size() && IsNameChar(text[end])) ++end;
    const std::u16string_view name = text.substr(at + (closing ? 2 : 1), end - at - (closing ? 2 : 1));
    // A tag needs a name and must not run to the end of the text.
    if (name.empty() || end >= text.size()) return std::nullopt;
    const bool empty = !closing && text[end] == u'/' && end + 1 < text.size() && text[end + 1] == u'>';
    if (!empty && text[end] != u'>') return std::nullopt;
    const std::size_t after = end + (empty ? 2 : 1);
    if (closing) {
      // An end tag must match the innermost open element. Closing the root stops the scan, and the
      // trailing check then rejects anything after it except white space.
      if (open.empty() || open.back() != name) return std::nullopt;
      open.pop_back();
      literal += text.substr(at, after - at);
      at = after;
      if (open.empty()) break;
      continue;
    }
    if (empty && !open.empty()) {
      shape.literals_.push_back(std::move(literal));
      literal.clear();
      shape.slots_.push_back(Leaf{path_of(name), std::u16string(name), {}});
      at = after;
      continue;
    }
    // A leaf: text up to its own end tag, no markup in between.
    const std::u16string end_tag = u"</" + std::u16string(name) + u">";
    const std::size_t next = text.find(u'<', after);
    // A start tag whose next markup is its own end tag is a leaf, and its text is kept exactly as
    // written. For example, <Result><Side>Front</Side></Result> gives slot /Result/Side with text
    // Front.
    if (!open.empty() && !empty && next != std::u16string_view::npos && text.substr(next, end_tag.size()) == end_tag) {
      shape.literals_.push_back(std::move(literal));
      literal.clear();
      shape.slots_.push_back(Leaf{path_of(name), std::u16string(name), std::u16string(text.substr(after, next - after))});
      at = next + end_tag.size();
      continue;
    }
    if (empty) return std::nullopt;  // an empty root
    // Otherwise the element holds children: its start tag joins the literal and its name joins the
    // path.
    literal += text.substr(at, after - at);
    open.emplace_back(name);
    at = after;
  }
  while (at < text.size() && is_blank(text[at])) ++at;
  // An unclosed element, trailing text or a template without any leaf fails.
  if (!open.empty() || at != text.size() || shape.slots_.empty()) return std::nullopt;
  // The root's end tag stays apart, so that elements can be appended before it.
  const std::size_t root_end = literal.rfind(u"</");
  shape.literals_.push_back(literal.substr(0, root_end));
  shape.literals_.push_back(literal.substr(root_end));
  return shape;
}

// A linear search on the full path that returns the first match, or npos when no slot has that
// path.
std::size_t MetadataTemplate::Slot(std::u16string_view path) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].path == path) return i;
  }
  return std::u16string_view::npos;
}

// texts needs one entry per slot. Each entry is written as given, without escaping, and appended
// elements go just before the root's end tag.
std::u16string MetadataTemplate::Render(const std::vector<std::u16string>& texts, std::u16string_view appended) const {
  std::u16string out;
  out.reserve(2048);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    out += literals_[i];
    AppendElement(out, slots_[i].name, texts[i]);
  }
  out += literals_[slots_.size()];
  out += appended;
  out += literals_.back();
  return out;
}

MetadataDocument::MetadataDocument(const MetadataTemplate& shape) : shape_(shape) {
  texts_.reserve(shape.Slots());
  // Slots that are never set render with the template's own text.
  for (std::size_t i = 0; i < shape.Slots(); ++i) texts_.push_back(shape.TemplateText(i));
}

bool MetadataDocument::SetString(std::u16string_view path, std::u16string_view value) {
  const std::size_t slot = shape_.Slot(path);
  if (slot == std::u16string_view::npos) return false;
  // A path that names no slot returns false and changes nothing; a found slot gets the escaped
  // value.
  texts_[slot] = EscapedText(value);
  return true;
}

bool MetadataDocument::SetInt(std::u16string_view path, std::int32_t value) {
  return SetString(path, Widen(std::to_string(value)));
}

void MetadataDocument::Append(std::u16string_view name, std::u16string_view value) {
  // Appended elements pile up in call order.
  AppendElement(appended_, name, EscapedText(value));
}

std::u16string MetadataDocument::Text() const { return shape_.Render(texts_, appended_); }

}  // namespace pw::lld
