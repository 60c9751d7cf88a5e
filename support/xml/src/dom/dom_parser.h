// Parsing documents with libxml2 under the store's rules.
#pragma once

#include <string_view>

#include "libxml_ptr.h"
#include "parse_error.h"

namespace pw::support::xml {

enum class DeclaredEncoding {
  Honour,  // bytes from a file: the byte-order mark and declaration tell the encoding
  Ignore,  // text handed over as a string: it is UTF-8 now, whatever it declares
};

// Parses a document. A document type declaration is refused outright (nothing in
// a DTD is processed, no entity is defined, nothing is fetched), and so is
// anything that is not well-formed. Text nodes that hold only white space are
// dropped unless xml:space="preserve" is in force. Null with `error` set on
// failure.
DocPtr ParseDocument(std::string_view bytes, DeclaredEncoding encoding, ParseError& error);

}  // namespace pw::support::xml
