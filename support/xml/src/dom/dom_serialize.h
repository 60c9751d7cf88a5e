// Writing nodes and documents out as XML text.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace pw::support::xml {

// The XML of one node, UTF-8, without declaration: an element with its subtree,
// an attribute as name="value", text escaped; the document node gives its
// children one after the other.
std::string NodeXml(xmlNodePtr node);

// The whole document as a UTF-8 file: declaration, then the document's nodes.
std::string DocumentFileBytes(xmlDocPtr doc);

}  // namespace pw::support::xml
