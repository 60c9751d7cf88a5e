// A store's context (context node, current node, selection) kept aside by SaveContext.
#pragma once

#include <memory>

#include "support/xml/dom_handles.h"

namespace pw::support {

// Holds its own references, so it stays valid whatever the store does afterwards
// (moves, removals, even Uninitialize); it is restored into the store that made it.
struct SavedContext {
  xml::DomNodeRef contextNode;
  xml::DomNodeRef currentNode;
  std::shared_ptr<xml::DomSelection> selection;
};

}  // namespace pw::support
