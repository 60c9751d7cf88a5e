// Reading and writing the text of nodes the way the stack's documents expect it.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

namespace pw::support::xml {

class DomDocument;

// The node's text: the text of all its descendant text and CDATA nodes, or its
// own value for attributes, text, comments and processing instructions, with
// white space trimmed at both ends (inner line breaks and runs of blanks stay).
std::string NodeText(xmlNodePtr node);

// True when every character may stand in an XML 1.0 document, so that what is
// stored can always be written out and read back.
bool IsXmlText(std::string_view utf8);

// Replaces the node's content with `utf8` as plain text, never parsed as markup:
// an element or attribute gets one text node in place of all its children (none
// for an empty text); a text, CDATA, comment or processing-instruction node gets
// the value. False for document nodes, for characters XML cannot hold, and for
// text that would end a comment or processing instruction early.
bool SetNodeText(DomDocument& document, xmlNodePtr node, std::string_view utf8);

}  // namespace pw::support::xml
