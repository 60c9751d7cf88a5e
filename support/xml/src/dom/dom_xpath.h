// XPath 1.0 selections over a store's document.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace pw::support::xml {

class DomDocument;

// Evaluates `expression` with `context` as the context node and gives the
// selected nodes in document order (namespace nodes left out). False when the
// expression is not valid XPath or does not give a node-set.
bool SelectNodes(DomDocument& document, xmlNodePtr context, const std::string& expression,
                 std::vector<xmlNodePtr>& nodes);

}  // namespace pw::support::xml
