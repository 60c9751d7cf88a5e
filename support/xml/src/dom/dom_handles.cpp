// DomNodeRef and DomSelection: counted references on a document's nodes.
#include "support/xml/dom_handles.h"

#include <utility>

#include "dom_document.h"

namespace pw::support::xml {

// A null node takes no document either, so an empty reference keeps no document alive.
DomNodeRef::DomNodeRef(std::shared_ptr<DomDocument> document, _xmlNode* node)
    : document_(node != nullptr ? std::move(document) : nullptr), node_(node) {
  if (node_ != nullptr) document_->AddRef(node_);
}

DomNodeRef::DomNodeRef(const DomNodeRef& other) : document_(other.document_), node_(other.node_) {
  if (node_ != nullptr) document_->AddRef(node_);
}

// The source is left with a null node, so its Reset releases nothing.
DomNodeRef::DomNodeRef(DomNodeRef&& other) noexcept
    : document_(std::move(other.document_)), node_(std::exchange(other.node_, nullptr)) {}

// Copy-and-swap: the by-value argument ends up holding the old target and releases it when it is
// destroyed, so self-assignment also works.
DomNodeRef& DomNodeRef::operator=(DomNodeRef other) noexcept {
  std::swap(document_, other.document_);
  std::swap(node_, other.node_);
  return *this;
}

DomNodeRef::~DomNodeRef() { Reset(); }

// The node is released before the document pointer is dropped, because Release needs the document
// and this may be its last owner.
void DomNodeRef::Reset() noexcept {
  if (node_ != nullptr) document_->Release(std::exchange(node_, nullptr));
  document_.reset();
}

DomSelection::DomSelection(std::shared_ptr<DomDocument> document, std::vector<_xmlNode*> nodes)
    : document_(std::move(document)), nodes_(std::move(nodes)) {
  for (_xmlNode* node : nodes_) document_->AddRef(node);
}

DomSelection::~DomSelection() {
  for (_xmlNode* node : nodes_) document_->Release(node);
}

// Each call hands out a new counted reference to the next node, in order, and returns an empty
// reference past the end. The selection keeps its own references until its destructor.
DomNodeRef DomSelection::NextNode() {
  if (next_ >= nodes_.size()) return {};
  return DomNodeRef(document_, nodes_[next_++]);
}

}  // namespace pw::support::xml
