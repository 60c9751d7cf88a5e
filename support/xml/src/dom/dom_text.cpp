// Node text: trimmed reads and plain-text writes.
#include "dom_text.h"

#include <cstdint>
#include <new>

#include "dom_document.h"
#include "dom_tree.h"
#include "libxml_ptr.h"

namespace pw::support::xml {
namespace {

// Only the four XML white space characters count; other Unicode spaces are not trimmed.
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The XML 1.0 Char production: surrogates D800–DFFF, FFFE, FFFF and most control characters are
// excluded.
bool IsXmlChar(std::uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

// xmlNodeGetContent joins the text beneath the node; a null result gives an empty string.
std::string NodeText(xmlNodePtr node) {
  const XmlCharPtr content(xmlNodeGetContent(node));
  if (!content) return {};
  std::string_view text(reinterpret_cast<const char*>(content.get()));
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Decodes UTF-8 by hand. For example, "é" is C3 A9: lead C3 gives cp 0x03 and extra 1; then A9
// gives (0x03 << 6) | 0x29 = 0xE9, which IsXmlChar accepts.
bool IsXmlText(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = lead;
    std::size_t extra = 0;
    if (lead >= 0xF8) {
      return false;
    } else if (lead >= 0xF0) {
      cp = lead & 0x07;
      extra = 3;
    } else if (lead >= 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
    } else if (lead >= 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
    } else if (lead >= 0x80) {
      return false;  // a continuation byte where a character should start
    }
    // The continuation bytes sit at i+1 through i+extra, so a sequence cut off by the end of the
    // string is refused.
    if (i + extra >= utf8.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!IsXmlChar(cp)) return false;
    i += extra + 1;
  }
  return true;
}

bool SetNodeText(DomDocument& document, xmlNodePtr node, std::string_view utf8) {
  if (!IsXmlText(utf8)) return false;
  const std::string text(utf8);
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      // The new text node is created before any old child is touched, so a bad_alloc leaves the
      // node unchanged.
      UnlinkedNodePtr replacement;
      if (!text.empty()) {
        replacement.reset(xmlNewDocText(node->doc, BAD_CAST text.c_str()));
        if (!replacement) throw std::bad_alloc();
      }
      while (node->children != nullptr) document.Detach(node->children);
      if (replacement) LinkLastChild(node, replacement.release());
      return true;
    }
    case XML_COMMENT_NODE:
      // A comment may not hold "--", and a trailing "-" would form "--->" when the comment is
      // written out.
      if (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-')) {
        return false;
      }
      break;
    case XML_PI_NODE:
      if (text.find("?>") != std::string::npos) return false;
      break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
      break;
    default:
      return false;
  }
  // For text-like nodes the value is stored as the node's content directly.
  xmlNodeSetContent(node, BAD_CAST text.c_str());
  return true;
}

}  // namespace pw::support::xml
