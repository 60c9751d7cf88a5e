// Node names, element creation and attribute lookup by qualified name.
#include "dom_names.h"

#include <new>

#include "dom_document.h"
#include "dom_text.h"
#include "libxml_ptr.h"

namespace pw::support::xml {
namespace {

// A namespace without a prefix adds nothing. For example, prefix "a" and name "b" give "a:b",
// while a default namespace with name "b" gives "b".
std::string QualifiedName(const xmlNs* ns, const xmlChar* name) {
  std::string result;
  if (ns != nullptr && ns->prefix != nullptr) {
    result = reinterpret_cast<const char*>(ns->prefix);
    result += ':';
  }
  if (name != nullptr) result += reinterpret_cast<const char*>(name);
  return result;
}

// xmlValidateNCName returns 0 for a valid name; an empty string is refused before it is called.
bool IsNcName(const std::string& name) {
  return !name.empty() && xmlValidateNCName(BAD_CAST name.c_str(), 0) == 0;
}

// Splits "prefix:local"; false when either part is no valid name.
bool SplitQName(const std::string& name, std::string& prefix, std::string& local) {
  // Only the first colon splits the name, so "a:b:c" gives the local part "b:c". That part fails
  // IsNcName because an NCName holds no colon.
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos) {
    prefix.clear();
    local = name;
    return IsNcName(local);
  }
  prefix = name.substr(0, colon);
  local = name.substr(colon + 1);
  return IsNcName(prefix) && IsNcName(local);
}

}  // namespace

std::string NodeName(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      return QualifiedName(node->ns, node->name);
    case XML_ATTRIBUTE_NODE:
      // An attribute's namespace is kept in the xmlAttr structure, so the node is cast to reach
      // it.
      return QualifiedName(reinterpret_cast<xmlAttrPtr>(node)->ns, node->name);
    case XML_PI_NODE:
      return node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    case XML_DOCUMENT_FRAG_NODE:
      return "#document-fragment";
    default:
      return node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
  }
}

xmlNodePtr NewElement(xmlDocPtr doc, std::string_view name, std::string_view namespace_uri) {
  std::string prefix;
  std::string local;
  if (!SplitQName(std::string(name), prefix, local)) return nullptr;
  // A prefix needs a namespace to bind to, so "p:item" without a URI is refused, while "item" with
  // a URI goes into a default namespace.
  if (namespace_uri.empty() && !prefix.empty()) return nullptr;
  if (prefix == "xml" || prefix == "xmlns") return nullptr;  // reserved prefixes
  // The new element is owned by element until release() passes it to the caller, so the throw
  // below does not leave it behind.
  UnlinkedNodePtr element(xmlNewDocNode(doc, nullptr, BAD_CAST local.c_str(), nullptr));
  if (!element) throw std::bad_alloc();
  if (!namespace_uri.empty()) {
    const std::string uri(namespace_uri);
    // The namespace is declared on the element itself and then assigned to it. For example, name
    // "p:item" with URI "urn:x" gives an element with local name "item" that carries
    // xmlns:p="urn:x".
    const xmlNsPtr ns = xmlNewNs(element.get(), BAD_CAST uri.c_str(),
                                 prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
    if (ns == nullptr) throw std::bad_alloc();
    xmlSetNs(element.get(), ns);
  }
  return element.release();
}

// The match is on the name as spelled with the attribute's own prefix, so "a:id" finds only an
// attribute bound to a namespace with prefix "a". Non-elements never match.
xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view name) {
  if (element->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
    if (QualifiedName(attr->ns, attr->name) == name) return attr;
  }
  return nullptr;
}

bool SetAttributeValue(DomDocument& document, xmlNodePtr element, std::string_view name,
                       std::string_view value) {
  if (element->type != XML_ELEMENT_NODE || !IsXmlText(value)) return false;
  std::string prefix;
  std::string local;
  if (!SplitQName(std::string(name), prefix, local)) return false;
  // Both "xmlns:x" and a bare "xmlns" are refused, so namespace declarations cannot be written as
  // attributes.
  if (prefix == "xmlns" || (prefix.empty() && local == "xmlns")) return false;
  xmlNsPtr ns = nullptr;
  if (!prefix.empty()) {
    ns = xmlSearchNs(element->doc, element, BAD_CAST prefix.c_str());
    if (ns == nullptr) return false;
  }
  // An existing attribute keeps its node, along with any references to it. Only its value children
  // are replaced, and SetNodeText detaches the old ones through the document's reference tracking.
  if (const xmlAttrPtr existing = FindAttribute(element, name)) {
    return SetNodeText(document, reinterpret_cast<xmlNodePtr>(existing), value);
  }
  const std::string text(value);
  // xmlNewNsProp stores the value as one text node; it does not parse it.
  if (xmlNewNsProp(element, ns, BAD_CAST local.c_str(), BAD_CAST text.c_str()) == nullptr) {
    // The name and prefix are already checked, so a null result here is treated as out of memory.
    throw std::bad_alloc();
  }
  return true;
}

}  // namespace pw::support::xml
