// XPath 1.0 selections through libxml2's XPath engine.
#include "dom_xpath.h"

#include <libxml/xpath.h>

#include <memory>

#include "dom_document.h"

namespace pw::support::xml {
namespace {

struct CompiledFree {
  void operator()(xmlXPathCompExprPtr expression) const noexcept {
    xmlXPathFreeCompExpr(expression);
  }
};
struct ObjectFree {
  void operator()(xmlXPathObjectPtr object) const noexcept { xmlXPathFreeObject(object); }
};

}  // namespace

// The output is cleared first, so any false return leaves it empty. The context node is set only
// for the evaluation and is reset afterwards, so the shared context does not keep a pointer into
// the tree. A result that is not a node-set, such as a number, counts as failure; an empty set
// counts as success.
bool SelectNodes(DomDocument& document, xmlNodePtr context, const std::string& expression,
                 std::vector<xmlNodePtr>& nodes) {
  nodes.clear();
  const xmlXPathContextPtr xpath = document.XPath();
  const std::unique_ptr<xmlXPathCompExpr, CompiledFree> compiled(
      xmlXPathCtxtCompile(xpath, BAD_CAST expression.c_str()));
  if (!compiled) return false;
  xpath->node = context;
  const std::unique_ptr<xmlXPathObject, ObjectFree> result(
      xmlXPathCompiledEval(compiled.get(), xpath));
  xpath->node = nullptr;
  if (!result || result->type != XPATH_NODESET) return false;
  const xmlNodeSetPtr set = result->nodesetval;
  if (set == nullptr) return true;
  nodes.reserve(static_cast<std::size_t>(set->nodeNr));
  for (int i = 0; i < set->nodeNr; ++i) {
    // Namespace entries in the set are xmlNs structures rather than xmlNode, so they are left out
    // and never reach reference counting.
    if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes.push_back(set->nodeTab[i]);
  }
  return true;
}

}  // namespace pw::support::xml
