// MSXML6Root workers: node names, elements, attributes and text at the context or an XPath.
#include <vector>

#include "dom/dom_document.h"
#include "dom/dom_names.h"
#include "dom/dom_text.h"
#include "dom/dom_tree.h"
#include "dom/dom_xpath.h"
#include "store_results.h"
#include "support/xml/msxml6_root.h"
#include "dom/utf.h"

namespace pw::support {

using xml::DomDocument;
using xml::DomNodeRef;

// With no current node this first moves to the root through SeekRootNode, which changes the
// context as a side effect.
bool MSXML6Root::DomCurrentNodeName(com::CComBSTR& out) {
  if (!currentNode && !SeekRootNode()) return false;
  if (!currentNode) return false;
  return xml::AssignUtf8(out, xml::NodeName(currentNode.Node()));
}

// Both strings are converted before the owner is chosen. An invalid name makes NewElement fail and
// reports kBadArgument.
bool MSXML6Root::DomCreateElement(std::u16string_view name, std::u16string_view namespaceUri) {
  const std::optional<std::string> name8 = xml::ToUtf8(name);
  const std::optional<std::string> uri8 = xml::ToUtf8(namespaceUri);
  if (!name8 || !uri8) {
    lastResult = xml::kBadArgument;
    return false;
  }
  // The new element joins the context node, or the document itself when there
  // is no context (it then becomes the document element).
  const std::shared_ptr<DomDocument> owner = contextNode ? contextNode.SharedDocument() : document;
  if (!owner) {
    lastResult = xml::kNotPossible;
    return false;
  }
  // With no context the parent is the document node, so a document that already has an element is
  // refused by MayHoldChild.
  const xmlNodePtr parent = contextNode ? contextNode.Node() : owner->DocNode();
  xml::UnlinkedNodePtr element(xml::NewElement(owner->Doc(), *name8, *uri8));
  if (!element) {
    lastResult = xml::kBadArgument;
    return false;
  }
  if (!xml::MayHoldChild(parent, element.get())) {
    lastResult = xml::kNotPossible;
    return false;
  }
  // The element is released from its owning pointer only after it is linked, so every failure
  // above frees it unlinked. The new element becomes the context.
  xml::LinkLastChild(parent, element.get());
  MoveContext(DomNodeRef(owner, element.release()));
  lastResult = xml::kDone;
  return true;
}

bool MSXML6Root::DomSetAttribute(std::u16string_view name, std::u16string_view value) {
  // Attributes are read and written only on element contexts; any other node kind reports
  // kNotPossible.
  if (!contextNode || contextNode.Node()->type != XML_ELEMENT_NODE) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::optional<std::string> name8 = xml::ToUtf8(name);
  const std::optional<std::string> value8 = xml::ToUtf8(value);
  if (!name8 || !value8 ||
      !xml::SetAttributeValue(*contextNode.Document(), contextNode.Node(), *name8, *value8)) {
    lastResult = xml::kBadArgument;
    return false;
  }
  lastResult = xml::kDone;
  return true;
}

bool MSXML6Root::DomGetAttribute(std::u16string_view name, com::CComBSTR& out) {
  if (!contextNode || contextNode.Node()->type != XML_ELEMENT_NODE) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::optional<std::string> name8 = xml::ToUtf8(name);
  // A name that is not valid UTF-16 is treated as an absent attribute and reports kNothing.
  const xmlAttrPtr attr = name8 ? xml::FindAttribute(contextNode.Node(), *name8) : nullptr;
  if (attr == nullptr) {
    lastResult = xml::kNothing;
    return false;
  }
  lastResult = xml::kDone;
  return xml::AssignUtf8(out, xml::NodeText(reinterpret_cast<xmlNodePtr>(attr)));
}

bool MSXML6Root::DomRemoveAttribute(std::u16string_view name) {
  if (!contextNode || contextNode.Node()->type != XML_ELEMENT_NODE) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::optional<std::string> name8 = xml::ToUtf8(name);
  const xmlAttrPtr attr = name8 ? xml::FindAttribute(contextNode.Node(), *name8) : nullptr;
  if (attr == nullptr) {
    lastResult = xml::kNothing;
    return false;
  }
  // Removal goes through the owning DomDocument's Detach rather than unlinking the attribute here.
  contextNode.Document()->Detach(reinterpret_cast<xmlNodePtr>(attr));
  lastResult = xml::kDone;
  return true;
}

bool MSXML6Root::DomSetContextText(std::u16string_view text) {
  if (!contextNode) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::optional<std::string> text8 = xml::ToUtf8(text);
  if (!text8 || !xml::SetNodeText(*contextNode.Document(), contextNode.Node(), *text8)) {
    lastResult = xml::kBadArgument;
    return false;
  }
  lastResult = xml::kDone;
  return true;
}

bool MSXML6Root::DomGetContextText(com::CComBSTR& out) {
  if (!contextNode) {
    lastResult = xml::kNotPossible;
    return false;
  }
  lastResult = xml::kDone;
  return xml::AssignUtf8(out, xml::NodeText(contextNode.Node()));
}

// The context node wins when there is one. Without it, only a path starting with '/' is evaluated,
// from the document node. SelectContext starts from the document element instead.
_xmlNode* MSXML6Root::EvaluationBase(std::u16string_view xpath, DomDocument*& owner) const {
  if (contextNode) {
    owner = contextNode.Document();
    return contextNode.Node();
  }
  // A freshly parsed document has no context yet; an absolute path needs none.
  if (document && !xpath.empty() && xpath.front() == u'/') {
    owner = document.get();
    return document->DocNode();
  }
  owner = nullptr;
  return nullptr;
}

// Only the first node in document order is used. The reference shares the same document
// EvaluationBase chose, since both prefer the context.
bool MSXML6Root::FirstMatch(std::u16string_view xpath, DomNodeRef& match) {
  DomDocument* owner = nullptr;
  const xmlNodePtr base = EvaluationBase(xpath, owner);
  if (base == nullptr) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::optional<std::string> expression = xml::ToUtf8(xpath);
  std::vector<xmlNodePtr> nodes;
  if (!expression || !xml::SelectNodes(*owner, base, *expression, nodes)) {
    lastResult = xml::kBadArgument;
    return false;
  }
  if (nodes.empty()) {
    lastResult = xml::kNothing;
    return false;
  }
  const auto& shared = contextNode ? contextNode.SharedDocument() : document;
  match = DomNodeRef(shared, nodes.front());
  lastResult = xml::kDone;
  return true;
}

// Tries three things in turn: set the text of the first XPath match; otherwise, if the context's
// own name equals the path, set the context's text; otherwise create a child element of that name
// holding the text. For example, with a context <config> that has no <name> child, "name" adds
// <name>x</name>.
bool MSXML6Root::DomSetString(std::u16string_view xpath, std::u16string_view text) {
  const std::optional<std::string> text8 = xml::ToUtf8(text);
  const std::optional<std::string> path8 = xml::ToUtf8(xpath);
  // Checked before anything changes, so a refused text leaves the document as it was.
  if (!text8 || !path8 || !xml::IsXmlText(*text8)) {
    lastResult = xml::kBadArgument;
    return false;
  }
  DomNodeRef match;
  if (FirstMatch(xpath, match)) {
    // FirstMatch has already set kDone, so success needs no further update.
    if (xml::SetNodeText(*match.Document(), match.Node(), *text8)) return true;
    lastResult = xml::kNotPossible;
    return false;
  }
  // Without a context, FirstMatch's result code (kNotPossible or kBadArgument) stays in
  // lastResult.
  if (!contextNode) return false;
  const xmlNodePtr context = contextNode.Node();
  DomDocument& owner = *contextNode.Document();
  if (xml::NodeName(context) == *path8) {
    if (xml::SetNodeText(owner, context, *text8)) {
      lastResult = xml::kDone;
      return true;
    }
    lastResult = xml::kNotPossible;
    return false;
  }
  // Only a plain element name creates a child: a path of several steps or with
  // a predicate is no element name, and nothing is split or guessed.
  xml::UnlinkedNodePtr element(xml::NewElement(owner.Doc(), *path8, ""));
  if (!element) {
    lastResult = xml::kBadArgument;
    return false;
  }
  // The text is set on the new element while it is still unlinked, so a failure leaves the tree
  // untouched and the element is freed by its owning pointer.
  if (!xml::MayHoldChild(context, element.get()) ||
      !xml::SetNodeText(owner, element.get(), *text8)) {
    lastResult = xml::kNotPossible;
    return false;
  }
  xml::LinkLastChild(context, element.release());
  lastResult = xml::kDone;
  return true;
}

// FirstMatch sets lastResult; a failed UTF-8 conversion of the text still returns false with
// kDone.
bool MSXML6Root::DomGetString(std::u16string_view xpath, com::CComBSTR& out) {
  DomNodeRef match;
  if (!FirstMatch(xpath, match)) return false;
  return xml::AssignUtf8(out, xml::NodeText(match.Node()));
}

}  // namespace pw::support
