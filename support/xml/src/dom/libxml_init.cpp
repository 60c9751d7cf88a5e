// One-time libxml2 set-up and the refusing entity loader.
#include "libxml_init.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <mutex>

namespace pw::support::xml {
namespace {

thread_local int t_block_depth = 0;
xmlExternalEntityLoader g_previous_loader = nullptr;

// Other libxml2 users in the process keep the loader they had; only the store's
// own calls are refused.
xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
  if (t_block_depth > 0) return nullptr;
  return g_previous_loader != nullptr ? g_previous_loader(url, id, context) : nullptr;
}

}  // namespace

void EnsureLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    g_previous_loader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(GuardedLoader);
  });
}

ExternalLoadBlock::ExternalLoadBlock() {
  EnsureLibxml();
  ++t_block_depth;
}

ExternalLoadBlock::~ExternalLoadBlock() { --t_block_depth; }

}  // namespace pw::support::xml
