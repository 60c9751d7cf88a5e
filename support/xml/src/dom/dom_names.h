// Node names as the DOM gives them, and names checked before they go into a document.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace pw::support::xml {

class DomDocument;

// The DOM node name: the qualified name of elements and attributes, the target
// of processing instructions, "#text", "#cdata-section", "#comment",
// "#document" and "#document-fragment" for the rest.
std::string NodeName(xmlNodePtr node);

// A new element linked nowhere, or null when the name is no valid element name:
// without a namespace the name must be a plain name (no prefix); with one it may
// carry a prefix, which is declared on the element together with the namespace.
xmlNodePtr NewElement(xmlDocPtr doc, std::string_view name, std::string_view namespace_uri);

// The attribute of `element` whose qualified name is `name`, or null.
xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view name);

// Sets an attribute by qualified name, as plain text. A prefix must be declared
// in scope ("xml" always is); namespace declarations are no attributes here.
// False for an invalid name or an undeclared prefix.
bool SetAttributeValue(DomDocument& document, xmlNodePtr element, std::string_view name,
                       std::string_view value);

}  // namespace pw::support::xml
