// MSXML6Root: document life, context moves, XPath selection and number text.
#include "support/xml/msxml6_root.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "dom/dom_document.h"
#include "dom/dom_tree.h"
#include "dom/dom_xpath.h"
#include "dom/schema_collection.h"
#include "store_results.h"
#include "support/util/c_locale.h"
#include "dom/utf.h"

namespace pw::support {

using xml::DomDocument;
using xml::DomNodeRef;

MSXML6Root::MSXML6Root() = default;

// ReleaseAll drops the document, the context and the schemas.
MSXML6Root::~MSXML6Root() { ReleaseAll(); }

// Context and current node always move together here; only RestoreContext sets them separately.
void MSXML6Root::MoveContext(const DomNodeRef& node) {
  contextNode = node;
  currentNode = node;
}

// The old document and context are released before the allocation, so a failed CreateDocument
// leaves no document at all. The log text names Initialize because MSXML6StoreBase::Initialize is
// this call.
bool MSXML6Root::CreateDocument() {
  ReleaseDocument();
  try {
    document = DomDocument::CreateEmpty();
  } catch (const std::bad_alloc&) {
    lastResult = com::E_OUTOFMEMORY;
    if ((_getFeatureFlag() & kLogError) != 0 && GetLogObject()) {
      LogFmtError("MSXML6StoreBase::Initialize failed, hr=%x\n",
                   static_cast<unsigned>(lastResult));
    }
    return false;
  }
  lastResult = xml::kDone;
  return true;
}

// Drops the node references and the selection, then the document. Schemas survive, so a new parse
// or load still validates against those added earlier.
void MSXML6Root::ReleaseDocument() noexcept {
  contextNode.Reset();
  currentNode.Reset();
  selection.reset();
  document.reset();
}

void MSXML6Root::ReleaseAll() noexcept {
  ReleaseDocument();
  schemas.reset();
}

// Gives an empty reference without a context; the parent shares the context's document.
DomNodeRef MSXML6Root::ContextParent() const {
  if (!contextNode) return {};
  return DomNodeRef(contextNode.SharedDocument(), xml::DomParent(contextNode.Node()));
}

// A null path fails without changing lastResult.
bool MSXML6Root::SelectContext(const char16_t* path) {
  if (path == nullptr) return false;
  return SelectContext(std::u16string_view(path));
}

bool MSXML6Root::SelectContext(std::u16string_view path) {
  // ".." is a parent move, not an XPath evaluation.
  if (path == u"..") return SeekParent();
  // The old selection is dropped first, so any failure below leaves no selection for
  // SeekNextSelected.
  selection.reset();
  const std::optional<std::string> expression = xml::ToUtf8(path);
  if (!expression) {
    lastResult = xml::kBadArgument;
    return false;
  }
  // Relative paths start at the context node; absolute ones, and relative ones
  // while there is no context, at the document element.
  std::shared_ptr<DomDocument> owner;
  xmlNodePtr base = nullptr;
  // Example: with a context, "item" starts at the context node, while "/a" starts at the document
  // element.
  if (contextNode && (path.empty() || path.front() != u'/')) {
    owner = contextNode.SharedDocument();
    base = contextNode.Node();
  } else if (document) {
    owner = document;
    base = document->Root();
  }
  if (base == nullptr) {
    // A document without a root element reports kNothing; having no document at all reports
    // kNotPossible.
    lastResult = document ? xml::kNothing : xml::kNotPossible;
    return false;
  }
  std::vector<xmlNodePtr> nodes;
  if (!xml::SelectNodes(*owner, base, *expression, nodes)) {
    lastResult = xml::kBadArgument;
    return false;
  }
  // The selection is kept so SeekNextSelected can walk the rest. NextNode consumes the first match
  // here.
  selection = std::make_shared<xml::DomSelection>(owner, std::move(nodes));
  const DomNodeRef first = selection->NextNode();
  if (!first) {
    lastResult = xml::kNothing;
    return false;
  }
  MoveContext(first);
  lastResult = xml::kDone;
  return true;
}

void MSXML6Root::LogParseError(int line, const char* reason) {
  if ((_getFeatureFlag() & kLogError) != 0 && GetLogObject()) {
    LogFmtError("Parse error in line %d: %s\n", line, reason);
  }
}

// Skips leading spaces and \t through \r, reads one optional sign, then reads digits until the
// first non-digit and clamps the result to int32. For example, "  -42abc" gives -42, "99999999999"
// gives INT_MAX, and "" or "abc" give 0.
std::int32_t MSXML6Root::LeadingInt(std::u16string_view text) {
  std::size_t i = 0;
  const auto is_blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Stopping just past INT_MAX + 1 keeps the int64 from overflowing, while still letting
    // "-2147483648" come out exactly as INT_MIN.
    if (value > static_cast<std::int64_t>(INT_MAX) + 1) break;  // clamped below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<std::int32_t>(value);
}

// Formats in narrow characters and then widens them one by one, since "%d" gives only ASCII digits
// and '-'. Fails, leaving an empty string, unless `size` has room for the digits and the
// terminator. For example, -5 with size 32 gives u"-5".
bool MSXML6Root::FormatInt(std::int32_t value, char16_t* buffer, std::size_t size) {
  char narrow[32];
  const int length = FormatC(narrow, sizeof narrow, "%d", value);
  if (length < 0 || static_cast<std::size_t>(length) >= size) {
    if (size > 0) buffer[0] = u'\0';
    return false;
  }
  // Uses <= so the terminating null is copied too.
  for (int i = 0; i <= length; ++i) buffer[i] = static_cast<char16_t>(narrow[i]);
  return true;
}

}  // namespace pw::support
