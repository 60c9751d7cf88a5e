// MSXML6Root workers: parsing, loading, saving and the XML text of the document and context.
#include <string>

#include "dom/dom_document.h"
#include "dom/dom_parser.h"
#include "dom/dom_serialize.h"
#include "dom/file_bytes.h"
#include "store_results.h"
#include "support/xml/msxml6_root.h"
#include "dom/utf.h"

namespace pw::support {

using xml::DomDocument;

namespace {

// A byte-order mark has no meaning in text that is already in memory.
std::u16string_view WithoutByteOrderMark(std::u16string_view text) {
  // Removes only one leading U+FEFF.
  if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
  return text;
}

}  // namespace

// Converts the UTF-16 text to UTF-8 and parses it with the declared encoding ignored, since these
// bytes are the UTF-8 made here whatever the declaration names.
bool MSXML6Root::DomParse(std::u16string_view xml) {
  // A failed parse leaves an empty document and no context, never the old one.
  if (!CreateDocument()) return false;
  xml::ParseError error;
  const std::optional<std::string> bytes = xml::ToUtf8(WithoutByteOrderMark(xml));
  xml::DocPtr doc;
  if (!bytes) {
    error.Record(0, "The text is not valid UTF-16.");
  } else {
    doc = xml::ParseDocument(*bytes, xml::DeclaredEncoding::Ignore, error);
  }
  // error.line stays 0 when the text failed conversion before parsing began.
  if (!doc) {
    lastResult = xml::kNothing;
    LogParseError(error.line, error.reason.c_str());
    return false;
  }
  document = std::make_shared<DomDocument>(std::move(doc));
  lastResult = xml::kDone;
  return true;
}

// Unlike DomParse, the file's raw bytes are parsed honouring their encoding declaration. An empty
// or unconvertible path is refused before any file access.
bool MSXML6Root::DomLoad(std::u16string_view path) {
  if (!CreateDocument()) return false;
  xml::ParseError error;
  xml::DocPtr doc;
  const std::optional<std::string> path8 = xml::ToUtf8(path);
  if (!path8 || path8->empty()) {
    error.Record(0, "The file name is not valid.");
  } else {
    std::string reason;
    const std::optional<std::string> bytes = xml::ReadFileBytes(*path8, reason);
    if (!bytes) {
      error.Record(0, reason);
    } else {
      doc = xml::ParseDocument(*bytes, xml::DeclaredEncoding::Honour, error);
    }
  }
  if (!doc) {
    lastResult = xml::kNothing;
    LogParseError(error.line, error.reason.c_str());
    return false;
  }
  document = std::make_shared<DomDocument>(std::move(doc));
  lastResult = xml::kDone;
  return true;
}

// Does not touch the context or the document. A missing document reports kNotPossible, and an
// unusable path reports kBadArgument.
bool MSXML6Root::DomSave(std::u16string_view path) {
  const std::optional<std::string> path8 = xml::ToUtf8(path);
  if (!document || !path8 || path8->empty()) {
    lastResult = document ? xml::kBadArgument : xml::kNotPossible;
    return false;
  }
  std::string reason;
  if (!xml::ReplaceFileBytes(*path8, xml::DocumentFileBytes(document->Doc()), reason)) {
    lastResult = xml::kNotPossible;
    return false;
  }
  lastResult = xml::kDone;
  return true;
}

bool MSXML6Root::DomDocumentXml(com::CComBSTR& out) {
  const xmlNodePtr root = document ? document->Root() : nullptr;
  if (root == nullptr) {
    // An empty document from CreateDocument has no root element and reports kNothing.
    lastResult = document ? xml::kNothing : xml::kNotPossible;
    return false;
  }
  // lastResult is already kDone when AssignUtf8 runs, so a false return from the conversion leaves
  // kDone in place.
  lastResult = xml::kDone;
  return xml::AssignUtf8(out, xml::NodeXml(root));
}

bool MSXML6Root::DomContextXml(com::CComBSTR& out) {
  if (!contextNode) {
    lastResult = xml::kNotPossible;
    return false;
  }
  lastResult = xml::kDone;
  return xml::AssignUtf8(out, xml::NodeXml(contextNode.Node()));
}

}  // namespace pw::support
