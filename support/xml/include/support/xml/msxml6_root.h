// MSXML6Root: the DOM state of the XML store and the workers its operations share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/com/bstr_holder.h"
#include "platform/com/hresult.h"
#include "support/log/log_block.h"
#include "support/xml/dom_handles.h"
#include "support/xml/xml_store_root.h"

namespace pw::support {

// Holds the document, the context and the schemas; still abstract. The workers
// take and give UTF-16 text so that the typed stores, whatever their string type,
// share one implementation. Every log line goes through the logging operations,
// so it lands under the feature name of the most derived store.
class MSXML6Root : public virtual XmlStoreRoot, public LogBlock {
 public:
  ~MSXML6Root() override;
  MSXML6Root(const MSXML6Root&) = delete;
  MSXML6Root& operator=(const MSXML6Root&) = delete;

  // Selects by XPath and makes the first match the context; see SelectFrom.
  // A null path fails.
  bool SelectContext(const char16_t* path);
  bool SelectContext(std::u16string_view path);

 protected:
  MSXML6Root();
  const char* FeatureLiteral() const override { return "MSXML6Root"; }

  // Context moves: both context and current node become `node`.
  void MoveContext(const xml::DomNodeRef& node);
  // A fresh empty document; context, current node and selection are dropped.
  // The schema collection stays: it belongs to the store, not to one document.
  bool CreateDocument();
  void ReleaseDocument() noexcept;
  void ReleaseAll() noexcept;
  // The DOM parent of the context node as a reference (empty when none).
  xml::DomNodeRef ContextParent() const;

  // Workers of the typed operations. Outputs are only written on success.
  bool DomParse(std::u16string_view xml);
  bool DomLoad(std::u16string_view path);
  bool DomSave(std::u16string_view path);
  bool DomDocumentXml(com::CComBSTR& out);
  bool DomContextXml(com::CComBSTR& out);
  bool DomCurrentNodeName(com::CComBSTR& out);
  bool DomCreateElement(std::u16string_view name, std::u16string_view namespaceUri);
  bool DomSetAttribute(std::u16string_view name, std::u16string_view value);
  bool DomGetAttribute(std::u16string_view name, com::CComBSTR& out);
  bool DomRemoveAttribute(std::u16string_view name);
  bool DomSetContextText(std::u16string_view text);
  bool DomGetContextText(com::CComBSTR& out);
  bool DomSetString(std::u16string_view xpath, std::u16string_view text);
  bool DomGetString(std::u16string_view xpath, com::CComBSTR& out);
  bool DomAddSchema(std::u16string_view namespaceUri, std::u16string_view schemaXml);
  bool DomClearSchemas();
  bool DomValidate();

  void LogParseError(int line, const char* reason);

  // A decimal integer read as the Windows run-time's _wtoi reads it: blanks
  // skipped, an optional sign, the leading digits (0 when there are none),
  // clamped to the int range.
  static std::int32_t LeadingInt(std::u16string_view text);
  // Writes `value` with "%d" in the "C" locale into buffer[size] (NUL-terminated);
  // false when it does not fit.
  static bool FormatInt(std::int32_t value, char16_t* buffer, std::size_t size);

  // The DOM state; each reference keeps its node (and that node's document) alive.
  std::shared_ptr<xml::DomDocument> document;
  xml::DomNodeRef contextNode;
  xml::DomNodeRef currentNode;
  std::shared_ptr<xml::DomSelection> selection;
  com::HRESULT lastResult = com::S_OK;
  std::unique_ptr<xml::SchemaCollection> schemas;

 private:
  // The node an XPath is evaluated on for the typed reads and writes: the
  // context node, or the document for an absolute path when there is none.
  _xmlNode* EvaluationBase(std::u16string_view xpath, xml::DomDocument*& owner) const;
  bool FirstMatch(std::u16string_view xpath, xml::DomNodeRef& match);
};

}  // namespace pw::support
