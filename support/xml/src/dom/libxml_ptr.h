// Owning pointers for libxml2 objects.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>

namespace pw::support::xml {

struct DocFree {
  void operator()(xmlDocPtr doc) const noexcept { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct XPathContextFree {
  void operator()(xmlXPathContextPtr context) const noexcept { xmlXPathFreeContext(context); }
};
using XPathContextPtr = std::unique_ptr<xmlXPathContext, XPathContextFree>;

struct XmlCharFree {
  void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;

struct BufferFree {
  void operator()(xmlBufferPtr buffer) const noexcept { xmlBufferFree(buffer); }
};
using BufferPtr = std::unique_ptr<xmlBuffer, BufferFree>;

// Frees a node (an attribute or any other kind) that is linked nowhere.
void FreeUnlinkedNode(xmlNodePtr node) noexcept;
struct UnlinkedNodeFree {
  void operator()(xmlNodePtr node) const noexcept { FreeUnlinkedNode(node); }
};
using UnlinkedNodePtr = std::unique_ptr<xmlNode, UnlinkedNodeFree>;

}  // namespace pw::support::xml
