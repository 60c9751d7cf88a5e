// MSXML6Root workers: the schema collection and validation.
#include <string>

#include "dom/dom_document.h"
#include "dom/dom_parser.h"
#include "dom/schema_collection.h"
#include "store_results.h"
#include "support/xml/msxml6_root.h"
#include "dom/utf.h"

namespace pw::support {

// Needs a document even though the schemas are kept apart from it. Both strings are converted
// before anything is parsed.
bool MSXML6Root::DomAddSchema(std::u16string_view namespaceUri, std::u16string_view schemaXml) {
  if (!document) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::optional<std::string> uri8 = xml::ToUtf8(namespaceUri);
  const std::optional<std::string> text8 = xml::ToUtf8(schemaXml);
  if (!uri8 || !text8) {
    lastResult = xml::kBadArgument;
    return false;
  }
  // The schema text goes through the same parser as any document: no DTD, no
  // entity, nothing fetched.
  xml::ParseError error;
  xml::DocPtr schema_doc = xml::ParseDocument(*text8, xml::DeclaredEncoding::Ignore, error);
  if (!schema_doc) {
    lastResult = xml::kNothing;
    LogParseError(error.line, error.reason.c_str());
    return false;
  }
  // The collection is made on the first schema and lives until DomClearSchemas or ReleaseAll.
  if (!schemas) schemas = std::make_unique<xml::SchemaCollection>();
  // A refused schema leaves every schema added earlier in place, including one for the same
  // namespace.
  if (!schemas->Add(*uri8, std::move(schema_doc), error)) {
    lastResult = xml::kBadArgument;
    LogParseError(error.line, error.reason.c_str());
    return false;
  }
  lastResult = xml::kDone;
  return true;
}

// Returns false without setting lastResult when there is no document or nothing to clear.
bool MSXML6Root::DomClearSchemas() {
  if (!document || !schemas) return false;
  schemas.reset();
  lastResult = xml::kDone;
  return true;
}

// Validates the whole document, not the context, against the schema chosen by the root element's
// namespace.
bool MSXML6Root::DomValidate() {
  if (!document || !schemas) {
    lastResult = xml::kNotPossible;
    return false;
  }
  xml::ParseError error;
  if (!schemas->Validate(document->Doc(), error)) {
    lastResult = xml::kNothing;
    LogParseError(error.line, error.reason.c_str());
    return false;
  }
  lastResult = xml::kDone;
  return true;
}

}  // namespace pw::support
