// DomDocument: a parsed document, the references on its nodes and its removed subtrees.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <vector>

#include "libxml_ptr.h"

namespace pw::support::xml {

// libxml2 frees a node only when told to, so a node removed from the tree while a
// selection or a saved context still names it must be kept until the last such
// reference goes; nodes nobody names are freed at once. References are counted
// in each node's application field (_private), which nothing else here uses.
class DomDocument {
 public:
  explicit DomDocument(DocPtr doc);
  ~DomDocument();
  DomDocument(const DomDocument&) = delete;
  DomDocument& operator=(const DomDocument&) = delete;

  static std::shared_ptr<DomDocument> CreateEmpty();

  xmlDocPtr Doc() const noexcept { return doc_.get(); }
  xmlNodePtr DocNode() const noexcept { return reinterpret_cast<xmlNodePtr>(doc_.get()); }
  xmlNodePtr Root() const noexcept { return xmlDocGetRootElement(doc_.get()); }

  void AddRef(xmlNodePtr node) noexcept;
  void Release(xmlNodePtr node) noexcept;

  // Takes the node out of its tree (or out of the removed subtree it was in);
  // it is freed now, or when its last reference goes.
  void Detach(xmlNodePtr node) noexcept;

  // The XPath evaluation context of this document, made on first use.
  xmlXPathContextPtr XPath();

 private:
  // The top of the tree that holds `node`: the document node, or the root of a
  // removed subtree.
  static xmlNodePtr TopOf(xmlNodePtr node) noexcept;
  static bool Referenced(xmlNodePtr top) noexcept;
  // Frees the removed subtree `top` when nothing in it is referenced any more.
  void FreeIfUnreferenced(xmlNodePtr top) noexcept;

  DocPtr doc_;
  std::vector<xmlNodePtr> removed_;
  XPathContextPtr xpath_;
};

}  // namespace pw::support::xml
