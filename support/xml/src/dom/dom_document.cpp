// DomDocument: node reference counts and the lifetime of removed subtrees.
#include "dom_document.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "libxml_init.h"

namespace pw::support::xml {
namespace {

// The reference count is kept in the pointer-sized _private field, read back as an integer; a node
// whose _private is null counts as zero.
std::uintptr_t Count(xmlNodePtr node) noexcept {
  return reinterpret_cast<std::uintptr_t>(node->_private);
}

void SetCount(xmlNodePtr node, std::uintptr_t count) noexcept {
  node->_private = reinterpret_cast<void*>(count);
}

// Installed as the XPath context's error handler so compile and evaluation errors print nothing;
// SelectNodes reports them through its return value instead.
void SilentXPathError(void*, xmlErrorPtr) {}

}  // namespace

// Attributes are xmlAttr structures and go through xmlFreeProp; every other kind goes through
// xmlFreeNode. Null is ignored.
void FreeUnlinkedNode(xmlNodePtr node) noexcept {
  if (node == nullptr) return;
  if (node->type == XML_ATTRIBUTE_NODE) {
    xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
  } else {
    xmlFreeNode(node);
  }
}

DomDocument::DomDocument(DocPtr doc) : doc_(std::move(doc)) {}

// Removed subtrees still held by references are freed here; the document itself goes afterwards,
// when doc_ is destroyed as a member.
DomDocument::~DomDocument() {
  xpath_.reset();
  for (xmlNodePtr top : removed_) FreeUnlinkedNode(top);
}

std::shared_ptr<DomDocument> DomDocument::CreateEmpty() {
  EnsureLibxml();
  DocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
  if (!doc) throw std::bad_alloc();
  return std::make_shared<DomDocument>(std::move(doc));
}

void DomDocument::AddRef(xmlNodePtr node) noexcept { SetCount(node, Count(node) + 1); }

// The caller must hold a reference, so the count is at least 1. Only the step from 1 to 0 triggers
// a check. For example, a removed element whose text child holds the only reference: releasing it
// takes the child to 0, TopOf climbs to the removed element, nothing else in it is counted, and
// the whole subtree is freed.
void DomDocument::Release(xmlNodePtr node) noexcept {
  const std::uintptr_t count = Count(node);
  SetCount(node, count - 1);
  if (count == 1) FreeIfUnreferenced(TopOf(node));
}

// old_top is found before unlinking, because afterwards the node's parent chain no longer reaches
// it. Both tops are then rechecked. For example, removed subtree A holds B, and only B is
// referenced; detaching B frees A at once and keeps B.
void DomDocument::Detach(xmlNodePtr node) noexcept {
  if (node->parent == nullptr) return;  // already the top of a removed subtree
  const xmlNodePtr old_top = TopOf(node);
  xmlUnlinkNode(node);
  // Unlinking an attribute leaves its owner in place; nothing may lead back.
  node->parent = nullptr;
  // Registration must come first, because FreeIfUnreferenced frees only tops listed in removed_.
  removed_.push_back(node);
  FreeIfUnreferenced(node);
  FreeIfUnreferenced(old_top);
}

// The context is created once and reused by every selection on this document; its error handler is
// set only at creation.
xmlXPathContextPtr DomDocument::XPath() {
  if (!xpath_) {
    xpath_.reset(xmlXPathNewContext(doc_.get()));
    if (!xpath_) throw std::bad_alloc();
    xpath_->error = SilentXPathError;
  }
  return xpath_.get();
}

// Climbs parent links to the end; for an attached attribute this passes through its owner element.
xmlNodePtr DomDocument::TopOf(xmlNodePtr node) noexcept {
  while (node->parent != nullptr) node = node->parent;
  return node;
}

// A depth-first walk with an explicit stack, so deep trees cannot exhaust the call stack. It
// visits the attributes of elements and the children of elements, attributes and fragments, and
// stops at the first node with a nonzero count.
bool DomDocument::Referenced(xmlNodePtr top) noexcept {
  std::vector<xmlNodePtr> pending{top};
  while (!pending.empty()) {
    const xmlNodePtr node = pending.back();
    pending.pop_back();
    if (Count(node) != 0) return true;
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        pending.push_back(reinterpret_cast<xmlNodePtr>(attr));
      }
    }
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
        node->type == XML_DOCUMENT_FRAG_NODE) {
      for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        pending.push_back(child);
      }
    }
  }
  return false;
}

// The document node is never freed here. A tree is freed only when its top is listed in removed_,
// and it is erased from the list first so the destructor cannot free it a second time.
void DomDocument::FreeIfUnreferenced(xmlNodePtr top) noexcept {
  if (top->type == XML_DOCUMENT_NODE) return;
  const auto it = std::find(removed_.begin(), removed_.end(), top);
  if (it == removed_.end() || Referenced(top)) return;
  removed_.erase(it);
  FreeUnlinkedNode(top);
}

}  // namespace pw::support::xml
