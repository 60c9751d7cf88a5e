// MSXML6StoreBase: document life, navigation, copies, removal and saved contexts.
#include "support/xml/msxml6_store_base.h"

#include <cstdio>

#include "dom/dom_document.h"
#include "dom/dom_serialize.h"
#include "dom/dom_text.h"
#include "dom/dom_tree.h"
#include "store_results.h"
#include "dom/utf.h"

namespace pw::support {

using xml::DomDocument;
using xml::DomNodeRef;

MSXML6StoreBase::~MSXML6StoreBase() { Uninitialize(); }

// Creates an empty document with no context. Parsing or loading replaces it.
bool MSXML6StoreBase::Initialize() { return CreateDocument(); }

void MSXML6StoreBase::Uninitialize() { ReleaseAll(); }

// The object must have been created with new, and the caller must not use it after this call.
void MSXML6StoreBase::Delete() { delete this; }

// "/" selects the document node, and SeekFirstChild then moves to its first child. This returns
// true even when that child move finds nothing.
bool MSXML6StoreBase::SeekRootNode() {
  if (!SelectContext(u"/")) return false;
  SeekFirstChild();
  return true;
}

// A document node context has no parent and reports kNothing; having no context at all reports
// kNotPossible.
bool MSXML6StoreBase::SeekParent() {
  const DomNodeRef parent = ContextParent();
  if (!parent) {
    lastResult = contextNode ? xml::kNothing : xml::kNotPossible;
    return false;
  }
  MoveContext(parent);
  lastResult = xml::kDone;
  return true;
}

// Moves from currentNode, which differs from contextNode only after RestoreContext.
bool MSXML6StoreBase::SeekFirstChild() {
  if (!currentNode && !SeekRootNode()) return false;
  const DomNodeRef child(currentNode.SharedDocument(), xml::DomFirstChild(currentNode.Node()));
  if (!child) {
    lastResult = xml::kNothing;
    return false;
  }
  MoveContext(child);
  lastResult = xml::kDone;
  return true;
}

bool MSXML6StoreBase::SeekNextSibling() {
  if (!currentNode && !SeekRootNode()) return false;
  const DomNodeRef sibling(currentNode.SharedDocument(), xml::DomNextSibling(currentNode.Node()));
  if (!sibling) {
    lastResult = xml::kNothing;
    return false;
  }
  MoveContext(sibling);
  lastResult = xml::kDone;
  return true;
}

// Returns false without setting lastResult when there is no context or no selection from
// SelectContext.
bool MSXML6StoreBase::SeekNextSelected() {
  if (!contextNode || !selection) return false;
  const DomNodeRef next = selection->NextNode();
  if (!next) {
    lastResult = xml::kNothing;
    return false;
  }
  MoveContext(next);
  lastResult = xml::kDone;
  return true;
}

// Returns 0 both for failure and for an empty name.
std::uint32_t MSXML6StoreBase::GetCurrentNodeNameLength() {
  com::CComBSTR name;
  return DomCurrentNodeName(name) ? name.Length() : 0;
}

// Only another MSXML6StoreBase can supply a node; any other store, or one without a context, gives
// null.
_xmlNode* MSXML6StoreBase::SourceNode(XmlStoreRoot* other) {
  auto* store = dynamic_cast<MSXML6StoreBase*>(other);
  return store != nullptr ? store->contextNode.Node() : nullptr;
}

bool MSXML6StoreBase::AppendNodeCopy(XmlStoreRoot* other) {
  const xmlNodePtr source = SourceNode(other);
  if (source == nullptr || !contextNode) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::shared_ptr<DomDocument>& owner = contextNode.SharedDocument();
  // The source may belong to another store's document, so it is copied into this context's
  // document before linking.
  xml::UnlinkedNodePtr copy(xml::CopyInto(owner->Doc(), source));
  if (!copy || !xml::MayHoldChild(contextNode.Node(), copy.get())) {
    lastResult = xml::kNotPossible;
    return false;
  }
  xml::LinkLastChild(contextNode.Node(), copy.get());
  MoveContext(DomNodeRef(owner, copy.release()));
  lastResult = xml::kDone;
  return true;
}

// The copy is linked just before the old node and the old node is then detached, so it takes the
// old node's position. A context without a parent, such as the document node, is refused.
bool MSXML6StoreBase::ReplaceWithNodeCopy(XmlStoreRoot* other) {
  const xmlNodePtr source = SourceNode(other);
  const DomNodeRef parent = ContextParent();
  if (source == nullptr || !parent) {
    lastResult = xml::kNotPossible;
    return false;
  }
  const std::shared_ptr<DomDocument> owner = contextNode.SharedDocument();
  const xmlNodePtr old = contextNode.Node();
  xml::UnlinkedNodePtr copy(xml::CopyInto(owner->Doc(), source));
  // MayHoldChild is also given `old`, the node the copy takes the place of.
  if (!copy || !xml::MayHoldChild(parent.Node(), copy.get(), old)) {
    lastResult = xml::kNotPossible;
    return false;
  }
  xml::LinkBefore(old, copy.get());
  owner->Detach(old);
  MoveContext(DomNodeRef(owner, copy.release()));
  lastResult = xml::kDone;
  return true;
}

// The document node cannot be removed. After removal the context moves to the parent.
bool MSXML6StoreBase::RemoveContextNode() {
  const DomNodeRef parent = ContextParent();
  if (!parent) {
    lastResult = xml::kNotPossible;
    return false;
  }
  contextNode.Document()->Detach(contextNode.Node());
  MoveContext(parent);
  lastResult = xml::kDone;
  return true;
}

// Returns null without a context. The record shares the live selection object, so NextNode calls
// made after the save are also seen after a restore.
std::unique_ptr<SavedContext> MSXML6StoreBase::SaveContext() {
  if (!contextNode) return nullptr;
  return std::make_unique<SavedContext>(SavedContext{contextNode, currentNode, selection});
}

void MSXML6StoreBase::FreeSavedContext(std::unique_ptr<SavedContext> record) { record.reset(); }

// A null record is ignored, and lastResult is never changed.
void MSXML6StoreBase::RestoreContext(const SavedContext* record) {
  if (record == nullptr) return;
  contextNode = record->contextNode;
  currentNode = record->currentNode;
  selection = record->selection;
}

// 32 units hold any int32, since the longest, "-2147483648", needs 12 with the terminator.
bool MSXML6StoreBase::SetContextInt(std::int32_t value) {
  char16_t text[32];
  if (!FormatInt(value, text, 32)) return false;
  return DomSetContextText(text);
}

// Returns 0 both for failure and for empty text.
std::uint32_t MSXML6StoreBase::GetContextTextLength() {
  com::CComBSTR text;
  return DomGetContextText(text) ? text.Length() : 0;
}

// The default is used only when the context text cannot be read. Text with no leading digits, such
// as "abc", gives 0 through LeadingInt.
std::int32_t MSXML6StoreBase::GetContextInt(std::int32_t defaultValue) {
  com::CComBSTR text;
  return DomGetContextText(text) ? LeadingInt(text.View()) : defaultValue;
}

void MSXML6StoreBase::ShowContext() {
  // No message box here: the debug display goes to standard error.
  if (!contextNode) {
    std::fputs("Document from Context: Context is Null.\n", stderr);
    return;
  }
  // The context node's XML is written to standard error.
  const std::string xml = xml::NodeXml(contextNode.Node());
  std::fprintf(stderr, "Document from Context: %s\n", xml.c_str());
}

}  // namespace pw::support
