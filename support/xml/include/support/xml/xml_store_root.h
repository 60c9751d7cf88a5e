// XmlStoreRoot: the string-independent interface of the XML store.
#pragma once

#include <cstdint>
#include <memory>

#include "support/xml/saved_context.h"

namespace pw::support {

// One XML document in memory, walked with XPath. The context node is what relative
// selections start from and what the text, attribute and copy operations act on;
// the current node is where the child and sibling moves start. Every move sets
// both. Operations answer false, 0 or the given default on failure.
class XmlStoreRoot {
 public:
  virtual ~XmlStoreRoot() = default;

  // A fresh empty document with no context.
  virtual bool Initialize() = 0;
  // Releases context, current node, selection, document and schemas.
  virtual void Uninitialize() = 0;
  // Destroys a store that was made on the heap and handed over as a raw pointer.
  virtual void Delete() = 0;

  virtual bool SeekRootNode() = 0;
  virtual bool SeekParent() = 0;
  virtual bool SeekFirstChild() = 0;
  virtual bool SeekNextSibling() = 0;
  virtual bool SeekNextSelected() = 0;
  // Length in UTF-16 units of the current node's name.
  virtual std::uint32_t GetCurrentNodeNameLength() = 0;

  // Deep copy of `other`'s context node appended to this store's context node.
  virtual bool AppendNodeCopy(XmlStoreRoot* other) = 0;
  // Deep copy of `other`'s context node in place of this store's context node.
  virtual bool ReplaceWithNodeCopy(XmlStoreRoot* other) = 0;
  // Removes the context node; its parent becomes the context.
  virtual bool RemoveContextNode() = 0;

  // Null when there is no context node.
  virtual std::unique_ptr<SavedContext> SaveContext() = 0;
  virtual void FreeSavedContext(std::unique_ptr<SavedContext> record) = 0;
  // The record stays the caller's; null is ignored.
  virtual void RestoreContext(const SavedContext* record) = 0;

  virtual bool SetContextInt(std::int32_t value) = 0;
  virtual std::uint32_t GetContextTextLength() = 0;
  virtual std::int32_t GetContextInt(std::int32_t defaultValue) = 0;
  // Debug display of the context node's XML.
  virtual void ShowContext() = 0;
};

}  // namespace pw::support
