// Structural steps on the tree.
#include "dom_tree.h"

#include <new>
#include <vector>

namespace pw::support::xml {
namespace {

// These are the node kinds that may stand in a child list here; attributes, documents and
// fragments are excluded.
bool IsContent(xmlElementType type) {
  return type == XML_ELEMENT_NODE || type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE ||
         type == XML_COMMENT_NODE || type == XML_PI_NODE;
}

// Sets the count of every node in the copy to zero, so the new subtree starts unreferenced
// whatever _private held. It walks the attributes of elements and the children of elements and
// attributes with an explicit stack.
void ClearCounts(xmlNodePtr top) {
  std::vector<xmlNodePtr> pending{top};
  while (!pending.empty()) {
    const xmlNodePtr node = pending.back();
    pending.pop_back();
    node->_private = nullptr;
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        pending.push_back(reinterpret_cast<xmlNodePtr>(attr));
      }
    }
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) {
      for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        pending.push_back(child);
      }
    }
  }
}

}  // namespace

// The top of a removed subtree has a null parent because Detach clears it.
xmlNodePtr DomParent(xmlNodePtr node) noexcept {
  if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE) return nullptr;
  return node->parent;
}

xmlNodePtr DomNextSibling(xmlNodePtr node) noexcept {
  if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE) return nullptr;
  return node->next;
}

// Text, comment and processing-instruction nodes hold their value as content, not as children, so
// they report none.
xmlNodePtr DomFirstChild(xmlNodePtr node) noexcept {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      return node->children;
    default:
      return nullptr;
  }
}

// For example, with a document whose root is R, a new element is refused with no replacing node
// but accepted when replacing is R. Text is never accepted at document level.
bool MayHoldChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr replacing) noexcept {
  if (!IsContent(child->type)) return false;
  switch (parent->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      return true;
    case XML_DOCUMENT_NODE: {
      if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE) return true;
      if (child->type != XML_ELEMENT_NODE) return false;
      const xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent));
      return root == nullptr || root == replacing;
    }
    default:
      return false;
  }
}

// The child must be linked nowhere; only the links between parent and child are set, and no
// adjacent text nodes are merged.
void LinkLastChild(xmlNodePtr parent, xmlNodePtr child) noexcept {
  child->parent = parent;
  child->prev = parent->last;
  child->next = nullptr;
  if (parent->last != nullptr) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
}

// The sibling must have a parent. When the sibling is the first child, the parent's children
// pointer moves to the new node; parent->last never changes because the new node goes before an
// existing one.
void LinkBefore(xmlNodePtr sibling, xmlNodePtr child) noexcept {
  const xmlNodePtr parent = sibling->parent;
  child->parent = parent;
  child->next = sibling;
  child->prev = sibling->prev;
  if (sibling->prev != nullptr) {
    sibling->prev->next = child;
  } else {
    parent->children = child;
  }
  sibling->prev = child;
}

// The 1 makes the copy deep. Documents and attributes fail IsContent and give null rather than a
// copy.
xmlNodePtr CopyInto(xmlDocPtr doc, xmlNodePtr node) {
  if (!IsContent(node->type)) return nullptr;
  const xmlNodePtr copy = xmlDocCopyNode(node, doc, 1);
  if (copy == nullptr) throw std::bad_alloc();
  ClearCounts(copy);
  return copy;
}

}  // namespace pw::support::xml
