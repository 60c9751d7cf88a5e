// Counted references to the nodes of a store's document, and the node list of a selection.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct _xmlNode;

namespace pw::support::xml {

class DomDocument;

// One counted reference to a node. While any reference to a node lives, the node
// and its document stay valid, even after the node was removed from its tree or
// the store moved on to another document.
class DomNodeRef {
 public:
  DomNodeRef() noexcept = default;
  DomNodeRef(std::shared_ptr<DomDocument> document, _xmlNode* node);
  DomNodeRef(const DomNodeRef& other);
  DomNodeRef(DomNodeRef&& other) noexcept;
  // Takes the new reference before it lets the old one go: the old node may be
  // all that keeps a removed subtree (and the new node in it) alive.
  DomNodeRef& operator=(DomNodeRef other) noexcept;
  ~DomNodeRef();

  void Reset() noexcept;

  _xmlNode* Node() const noexcept { return node_; }
  DomDocument* Document() const noexcept { return document_.get(); }
  const std::shared_ptr<DomDocument>& SharedDocument() const noexcept { return document_; }
  explicit operator bool() const noexcept { return node_ != nullptr; }
  friend bool operator==(const DomNodeRef& a, const DomNodeRef& b) noexcept {
    return a.node_ == b.node_;
  }

 private:
  std::shared_ptr<DomDocument> document_;
  _xmlNode* node_ = nullptr;
};

// The nodes of one XPath selection, in document order, with a read position.
// Holds a reference on every node, so the list stays walkable while nodes of it
// are removed from the document.
class DomSelection {
 public:
  DomSelection(std::shared_ptr<DomDocument> document, std::vector<_xmlNode*> nodes);
  DomSelection(const DomSelection&) = delete;
  DomSelection& operator=(const DomSelection&) = delete;
  ~DomSelection();

  // The node at the read position, which then advances; an empty reference
  // once the list is exhausted.
  DomNodeRef NextNode();
  std::size_t Size() const noexcept { return nodes_.size(); }

 private:
  std::shared_ptr<DomDocument> document_;
  std::vector<_xmlNode*> nodes_;
  std::size_t next_ = 0;
};

class SchemaCollection;

}  // namespace pw::support::xml
