// Structural steps on the tree: the DOM's idea of a parent, linking and deep copies.
#pragma once

#include <libxml/tree.h>

namespace pw::support::xml {

// The parent as the DOM sees it: none for the document, for attributes (which
// belong to their element without being its children) and for removed subtrees.
xmlNodePtr DomParent(xmlNodePtr node) noexcept;

// The next sibling as the DOM sees it: attributes have none.
xmlNodePtr DomNextSibling(xmlNodePtr node) noexcept;

// The first child as the DOM sees it (an attribute's value is its text child).
xmlNodePtr DomFirstChild(xmlNodePtr node) noexcept;

// Whether `child` (linked nowhere) may become a child of `parent`: elements take
// elements, text, CDATA, comments and processing instructions; the document takes
// comments, processing instructions and, while it has none, one element. When
// `replacing` is given, it is the child that `child` is to take the place of.
bool MayHoldChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr replacing = nullptr) noexcept;

// Links `child` as the last child of `parent`, or right before `sibling`, as it
// stands: libxml2's own functions would merge adjacent text nodes and free the
// one handed in.
void LinkLastChild(xmlNodePtr parent, xmlNodePtr child) noexcept;
void LinkBefore(xmlNodePtr sibling, xmlNodePtr child) noexcept;

// A deep copy of `node` owned by `doc` and linked nowhere, with no references
// counted on it; null for kinds that cannot be copied into a tree (documents,
// attributes).
xmlNodePtr CopyInto(xmlDocPtr doc, xmlNodePtr node);

}  // namespace pw::support::xml
