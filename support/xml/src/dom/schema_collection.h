// SchemaCollection: XML Schemas compiled with libxml2, one per target namespace.
#pragma once

#include <libxml/xmlschemas.h>

#include <memory>
#include <string>
#include <vector>

#include "libxml_ptr.h"
#include "parse_error.h"

namespace pw::support::xml {

class SchemaCollection {
 public:
  SchemaCollection() = default;
  ~SchemaCollection();
  SchemaCollection(const SchemaCollection&) = delete;
  SchemaCollection& operator=(const SchemaCollection&) = delete;

  // Compiles the schema document for `namespace_uri`, which must be its target
  // namespace (empty for none), in place of any schema that namespace had. A
  // schema that includes, imports or redefines another document is refused
  // with the rest: nothing is loaded from outside.
  bool Add(const std::string& namespace_uri, DocPtr schema_doc, ParseError& error);

  // Validates against the schema of the root element's namespace.
  bool Validate(xmlDocPtr doc, ParseError& error) const;

 private:
  struct SchemaFree {
    void operator()(xmlSchemaPtr schema) const noexcept { xmlSchemaFree(schema); }
  };
  struct Entry {
    std::string namespace_uri;
    DocPtr doc;  // kept for the schema's lifetime
    std::unique_ptr<xmlSchema, SchemaFree> schema;
  };
  std::vector<Entry> entries_;
};

}  // namespace pw::support::xml
