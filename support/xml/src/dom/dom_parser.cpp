// Parsing documents with libxml2: no DTD, no network, first error kept, blank text dropped.
#include "dom_parser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "libxml_init.h"

namespace pw::support::xml {
namespace {

struct ParserContextFree {
  void operator()(xmlParserCtxtPtr context) const noexcept { xmlFreeParserCtxt(context); }
};
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextFree>;

struct ParseState {
  xmlParserCtxtPtr context = nullptr;
  ParseError* error = nullptr;
  bool doctype_refused = false;
};

// Errors come back through the context's own handler; the state of the parse
// running on this thread is where they go.
thread_local ParseState* t_state = nullptr;

void CaptureError(void*, xmlErrorPtr error) {
  if (t_state == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  t_state->error->Record(error->line, error->message != nullptr ? error->message : "");
}

void RefuseDoctype(void*, const xmlChar*, const xmlChar*, const xmlChar*) {
  if (t_state == nullptr) return;
  t_state->doctype_refused = true;
  t_state->error->Record(xmlSAX2GetLineNumber(t_state->context), "DTD is prohibited.");
  xmlStopParser(t_state->context);
}

bool IsBlank(const xmlChar* text) {
  if (text == nullptr) return true;
  for (; *text != 0; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  }
  return true;
}

// xml:space on `element`, or `inherited` when it carries none.
bool PreservesSpace(xmlNodePtr element, bool inherited) {
  for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
    if (attr->ns == nullptr || attr->ns->prefix == nullptr ||
        std::strcmp(reinterpret_cast<const char*>(attr->ns->prefix), "xml") != 0 ||
        std::strcmp(reinterpret_cast<const char*>(attr->name), "space") != 0) {
      continue;
    }
    const XmlCharPtr value(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attr)));
    if (value && std::strcmp(reinterpret_cast<const char*>(value.get()), "preserve") == 0) {
      return true;
    }
    if (value && std::strcmp(reinterpret_cast<const char*>(value.get()), "default") == 0) {
      return false;
    }
  }
  return inherited;
}

// Layout white space between elements is no content of the documents the stack
// exchanges; keeping it would make child walks and text reads depend on how a
// document was indented.
void DropBlankText(xmlNodePtr parent, bool preserve) {
  xmlNodePtr child = parent->children;
  while (child != nullptr) {
    const xmlNodePtr next = child->next;
    if (child->type == XML_TEXT_NODE && !preserve && IsBlank(child->content)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      DropBlankText(child, PreservesSpace(child, preserve));
    }
    child = next;
  }
}

}  // namespace

void ParseError::Record(int at_line, std::string text) {
  if (!reason.empty()) return;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  line = at_line;
  reason = text.empty() ? std::string("Unknown parse error.") : std::move(text);
}

DocPtr ParseDocument(std::string_view bytes, DeclaredEncoding encoding, ParseError& error) {
  ExternalLoadBlock no_external_loads;
  if (bytes.empty()) {
    error.Record(0, "The document is empty.");
    return nullptr;
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    error.Record(0, "The document is too large.");
    return nullptr;
  }
  ParserContextPtr context(xmlNewParserCtxt());
  if (!context) throw std::bad_alloc();
  context->sax->internalSubset = RefuseDoctype;
  context->sax->externalSubset = nullptr;
  context->sax->serror = CaptureError;

  ParseState state{context.get(), &error, false};
  ParseState* const outer = t_state;
  t_state = &state;
  int options = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const char* forced = nullptr;
  if (encoding == DeclaredEncoding::Ignore) {
    options |= XML_PARSE_IGNORE_ENC;
    forced = "UTF-8";
  }
  DocPtr doc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                               nullptr, forced, options));
  t_state = outer;

  // Namespace errors (an undeclared prefix) make a document unusable for XPath
  // and for anyone reading it back, so they refuse it as well.
  if (state.doctype_refused || !doc || context->wellFormed == 0 || context->nsWellFormed == 0) {
    error.Record(0, "The document is not well-formed.");
    return nullptr;
  }
  if (xmlDocGetRootElement(doc.get()) == nullptr) {
    error.Record(0, "The document has no root element.");
    return nullptr;
  }
  // The text is UTF-8 in memory now; whatever it declared does not describe it.
  if (doc->encoding != nullptr) {
    xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = nullptr;
  }
  DropBlankText(reinterpret_cast<xmlNodePtr>(doc.get()), false);
  return doc;
}

}  // namespace pw::support::xml
