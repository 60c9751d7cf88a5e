// SchemaCollection: compiling schemas and validating documents with libxml2's xmlschemas.
#include "schema_collection.h"

#include <libxml/schemasInternals.h>

#include <algorithm>
#include <new>

#include "libxml_init.h"

namespace pw::support::xml {
namespace {

// Deleters that let unique_ptr free the libxml2 schema parser and validation contexts on every
// return path.
struct ParserContextFree {
  void operator()(xmlSchemaParserCtxtPtr context) const noexcept {
    xmlSchemaFreeParserCtxt(context);
  }
};
struct ValidContextFree {
  void operator()(xmlSchemaValidCtxtPtr context) const noexcept {
    xmlSchemaFreeValidCtxt(context);
  }
};

// Installed as the structured error handler. Warnings fall below XML_ERR_ERROR and are skipped.
// Because Record keeps only the first reason, the library's own message wins over the generic
// messages recorded later.
void CaptureError(void* sink, xmlErrorPtr error) {
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  static_cast<ParseError*>(sink)->Record(error->line,
                                         error->message != nullptr ? error->message : "");
}

// A null libxml2 string becomes empty, so a schema with no target namespace matches a
// namespace_uri of "".
std::string Text(const xmlChar* text) {
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

SchemaCollection::~SchemaCollection() = default;

bool SchemaCollection::Add(const std::string& namespace_uri, DocPtr schema_doc, ParseError& error) {
  ExternalLoadBlock no_external_loads;
  const std::unique_ptr<xmlSchemaParserCtxt, ParserContextFree> parser(
      xmlSchemaNewDocParserCtxt(schema_doc.get()));
  // A null context is treated as an allocation failure, not as a bad schema.
  if (!parser) throw std::bad_alloc();
  xmlSchemaSetParserStructuredErrors(parser.get(), CaptureError, &error);
  std::unique_ptr<xmlSchema, SchemaFree> schema(xmlSchemaParse(parser.get()));
  if (!schema) {
    // When the handler has already captured the real cause, this generic reason is dropped by
    // Record.
    error.Record(0, "The schema cannot be compiled.");
    return false;
  }
  // Example: a schema declaring targetNamespace "urn:a" and added under "urn:b" is refused with
  // both names in the reason.
  if (Text(schema->targetNamespace) != namespace_uri) {
    error.Record(0, "The namespace '" + namespace_uri + "' is not the schema's target namespace '" +
                        Text(schema->targetNamespace) + "'.");
    return false;
  }
  // An earlier entry for the same namespace is removed only after the new schema has compiled, so
  // a failed Add keeps the old one and the collection holds at most one entry per namespace.
  const auto same = [&](const Entry& e) { return e.namespace_uri == namespace_uri; };
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), same), entries_.end());
  entries_.push_back(Entry{namespace_uri, std::move(schema_doc), std::move(schema)});
  return true;
}

// The schema is chosen by the root element's namespace alone; a root element with no namespace
// looks up the entry stored under "".
bool SchemaCollection::Validate(xmlDocPtr doc, ParseError& error) const {
  ExternalLoadBlock no_external_loads;
  const xmlNodePtr root = xmlDocGetRootElement(doc);
  if (root == nullptr) {
    error.Record(0, "The document has no root element.");
    return false;
  }
  const std::string root_ns = root->ns != nullptr ? Text(root->ns->href) : std::string();
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.namespace_uri == root_ns; });
  if (entry == entries_.end()) {
    error.Record(0, "No schema for the namespace '" + root_ns + "' of the root element.");
    return false;
  }
  const std::unique_ptr<xmlSchemaValidCtxt, ValidContextFree> validator(
      xmlSchemaNewValidCtxt(entry->schema.get()));
  if (!validator) throw std::bad_alloc();
  xmlSchemaSetValidStructuredErrors(validator.get(), CaptureError, &error);
  // Any non-zero result is refused, whether it reports invalid content or an internal failure.
  if (xmlSchemaValidateDoc(validator.get(), doc) != 0) {
    error.Record(0, "The document is not valid.");
    return false;
  }
  return true;
}

}  // namespace pw::support::xml
