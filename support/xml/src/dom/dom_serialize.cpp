// Writing nodes and documents out as XML text through libxml2's save module.
#include "dom_serialize.h"

#include <libxml/xmlsave.h>

#include <new>

#include "dom_names.h"
#include "dom_text.h"
#include "libxml_ptr.h"

namespace pw::support::xml {
namespace {

// Runs `write` on a save context over a fresh buffer and returns what it wrote.
// The encoding is named so that non-ASCII text stays as it is instead of turning
// into character references.
template <typename Write>
std::string SaveToString(int options, Write&& write) {
  BufferPtr buffer(xmlBufferCreate());
  if (!buffer) throw std::bad_alloc();
  const xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", options);
  if (save == nullptr) throw std::bad_alloc();
  write(save);
  xmlSaveClose(save);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

std::string EscapeAttribute(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

// Whether a namespace declaration outside the subtree may be in use inside it.
bool InheritsNamespaces(xmlNodePtr node) {
  for (xmlNodePtr up = node->parent; up != nullptr && up->type == XML_ELEMENT_NODE;
       up = up->parent) {
    if (up->nsDef != nullptr) return true;
  }
  return false;
}

std::string RawValue(xmlNodePtr attr) {
  const XmlCharPtr content(xmlNodeGetContent(attr));
  return content ? std::string(reinterpret_cast<const char*>(content.get())) : std::string();
}

}  // namespace

std::string NodeXml(xmlNodePtr node) {
  switch (node->type) {
    case XML_ATTRIBUTE_NODE:
      return NodeName(node) + "=\"" + EscapeAttribute(RawValue(node)) + "\"";
    case XML_DOCUMENT_NODE: {
      std::string out;
      for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        out += NodeXml(child);
      }
      return out;
    }
    case XML_ELEMENT_NODE:
      if (InheritsNamespaces(node)) {
        // The text must parse on its own, so the declarations it relies on come
        // along: a detached copy carries them on its top element.
        const UnlinkedNodePtr copy(xmlDocCopyNode(node, node->doc, 1));
        if (!copy) throw std::bad_alloc();
        return SaveToString(XML_SAVE_NO_DECL | XML_SAVE_AS_XML,
                            [&copy](xmlSaveCtxtPtr save) { xmlSaveTree(save, copy.get()); });
      }
      [[fallthrough]];
    default:
      return SaveToString(XML_SAVE_NO_DECL | XML_SAVE_AS_XML,
                          [node](xmlSaveCtxtPtr save) { xmlSaveTree(save, node); });
  }
}

std::string DocumentFileBytes(xmlDocPtr doc) {
  return SaveToString(XML_SAVE_AS_XML, [doc](xmlSaveCtxtPtr save) { xmlSaveDoc(save, doc); });
}

}  // namespace pw::support::xml
