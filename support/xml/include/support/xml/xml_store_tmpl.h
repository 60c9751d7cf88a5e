// XmlStoreTmpl: the typed operations of the XML store over a string type.
#pragma once

#include <cstdint>

#include "support/xml/xml_store_root.h"

namespace pw::support {

// `String` is what text comes out as; `Char` is the character type of text going
// in (UTF-16, NUL-terminated; a null pointer counts as an empty string).
template <typename String, typename Char>
class XmlStoreTmpl : public virtual XmlStoreRoot {
 public:
  // A fresh document from the text; false when it is missing or not well-formed.
  virtual bool ParseXML(const Char* xml) = 0;
  // XML of the document element (no declaration).
  virtual bool GetDocumentXml(String& out) = 0;
  virtual bool GetContextXml(String& out) = 0;
  virtual bool SetContext(const Char* xpath) = 0;
  virtual bool GetCurrentNodeName(String& out) = 0;
  virtual bool CreateNodeNS(const Char* name, const Char* namespaceUri) = 0;
  virtual bool CreateNode(const Char* name) = 0;
  virtual bool SetAttribute(const Char* name, const Char* value) = 0;
  virtual bool GetAttribute(const Char* name, String& out) = 0;
  virtual bool SetAttributeInt(const Char* name, std::int32_t value) = 0;
  virtual std::uint32_t GetAttributeLength(const Char* name) = 0;
  virtual std::int32_t GetAttributeInt(const Char* name, std::int32_t defaultValue) = 0;
  virtual bool RemoveAttribute(const Char* name) = 0;
  virtual bool SetContextText(const Char* text) = 0;
  // Text of the node at the XPath; a missing child named by a plain element name
  // is created.
  virtual bool SetString(const Char* xpath, const Char* text) = 0;
  virtual bool SetInt(const Char* xpath, std::int32_t value) = 0;
  virtual bool GetContextText(String& out) = 0;
  virtual bool GetString(const Char* xpath, String& out) = 0;
  virtual std::uint32_t GetStringLength(const Char* xpath) = 0;
  virtual std::int32_t GetInt(const Char* xpath, std::int32_t defaultValue) = 0;
  virtual bool Save(const Char* path) = 0;
  virtual bool LoadFile(const Char* path) = 0;
  virtual bool AddSchema(const Char* namespaceUri, const Char* schemaXml) = 0;
  virtual bool ClearSchemas() = 0;
  virtual bool Validate() = 0;
};

}  // namespace pw::support
