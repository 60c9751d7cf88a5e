// MSXML6StoreTmpl: the typed operations written once over the store's string type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/bstr_holder.h"
#include "support/xml/msxml6_root.h"
#include "support/xml/xml_store_tmpl.h"

namespace pw::support {

// The buffer a store formats numbers into before they go in as text: an owned
// array of 32 UTF-16 units for the standard-string store, a BSTR of 32 for the
// BSTR store.
template <typename String>
struct XmlRawString;

// For the standard-string store, the number buffer is a heap array that FormatIntRaw allocates.
template <>
struct XmlRawString<std::u16string> {
  using Type = std::unique_ptr<char16_t[]>;
  static const char16_t* Chars(const Type& raw) { return raw.get(); }
};

// For the BSTR store, the number buffer is itself a BSTR holder.
template <>
struct XmlRawString<com::CComBSTR> {
  using Type = com::CComBSTR;
  static const char16_t* Chars(const Type& raw) { return raw.Get(); }
};

// Each typed operation converts its inputs to BSTRs with the store's CharsToBstr, calls the
// matching MSXML6Root worker, and copies any result back through AssignFromBstr. The
// string-specific steps stay in the concrete stores.
template <typename String>
class MSXML6StoreTmpl : public XmlStoreTmpl<String, char16_t>, public virtual MSXML6Root {
 public:
  using Char = char16_t;
  using RawString = typename XmlRawString<String>::Type;

  // The text passes through a BSTR so the one UTF-16 parser serves both string types.
  bool ParseXML(const Char* xml) override {
    com::CComBSTR text;
    CharsToBstr(text, xml);
    return DomParse(text.View());
  }
  // Deliver writes `out` only when the worker succeeds, so a failed read leaves the caller's
  // string as it was.
  bool GetDocumentXml(String& out) override {
    com::CComBSTR text;
    return Deliver(DomDocumentXml(text), out, text);
  }
  bool GetContextXml(String& out) override {
    com::CComBSTR text;
    return Deliver(DomContextXml(text), out, text);
  }
  // A null xpath is refused here before any conversion. Without this check, the conversion would
  // turn it into a selection by an empty path.
  bool SetContext(const Char* xpath) override {
    if (xpath == nullptr) return false;
    com::CComBSTR path;
    CharsToBstr(path, xpath);
    return SelectContext(path.View());
  }
  bool GetCurrentNodeName(String& out) override {
    com::CComBSTR text;
    return Deliver(DomCurrentNodeName(text), out, text);
  }
  bool CreateNodeNS(const Char* name, const Char* namespaceUri) override {
    com::CComBSTR n;
    com::CComBSTR ns;
    CharsToBstr(n, name);
    CharsToBstr(ns, namespaceUri);
    return DomCreateElement(n.View(), ns.View());
  }
  // A plain element is created with an empty namespace URI.
  bool CreateNode(const Char* name) override { return CreateNodeNS(name, u""); }
  bool SetAttribute(const Char* name, const Char* value) override {
    com::CComBSTR n;
    com::CComBSTR v;
    CharsToBstr(n, name);
    CharsToBstr(v, value);
    return DomSetAttribute(n.View(), v.View());
  }
  bool GetAttribute(const Char* name, String& out) override {
    com::CComBSTR n;
    CharsToBstr(n, name);
    com::CComBSTR value;
    return Deliver(DomGetAttribute(n.View(), value), out, value);
  }
  // The buffer starts empty, so FormatIntRaw allocates it. For example, -42 becomes "-42". The
  // buffer is freed whether or not the set succeeds.
  bool SetAttributeInt(const Char* name, std::int32_t value) override {
    RawString raw{};
    FormatIntRaw(raw, value);
    const bool result = SetAttribute(name, XmlRawString<String>::Chars(raw));
    FreeRawString(raw);
    return result;
  }
  // A missing attribute and an empty one both give 0.
  std::uint32_t GetAttributeLength(const Char* name) override {
    com::CComBSTR n;
    CharsToBstr(n, name);
    com::CComBSTR value;
    return DomGetAttribute(n.View(), value) ? value.Length() : 0;
  }
  // The default applies only when the attribute is missing. A present value is read by LeadingInt,
  // so "12abc" gives 12, " -7" gives -7, and "abc" gives 0, not the default.
  std::int32_t GetAttributeInt(const Char* name, std::int32_t defaultValue) override {
    com::CComBSTR n;
    CharsToBstr(n, name);
    com::CComBSTR value;
    return DomGetAttribute(n.View(), value) ? LeadingInt(value.View()) : defaultValue;
  }
  bool RemoveAttribute(const Char* name) override {
    com::CComBSTR n;
    CharsToBstr(n, name);
    return DomRemoveAttribute(n.View());
  }
  bool SetContextText(const Char* text) override {
    com::CComBSTR t;
    CharsToBstr(t, text);
    return DomSetContextText(t.View());
  }
  bool SetString(const Char* xpath, const Char* text) override {
    com::CComBSTR path;
    com::CComBSTR t;
    CharsToBstr(path, xpath);
    CharsToBstr(t, text);
    return DomSetString(path.View(), t.View());
  }
  // The same format, write and free sequence as SetAttributeInt, but written through SetString at
  // an XPath.
  bool SetInt(const Char* xpath, std::int32_t value) override {
    RawString raw{};
    FormatIntRaw(raw, value);
    const bool result = SetString(xpath, XmlRawString<String>::Chars(raw));
    FreeRawString(raw);
    return result;
  }
  bool GetContextText(String& out) override {
    com::CComBSTR text;
    return Deliver(DomGetContextText(text), out, text);
  }
  bool GetString(const Char* xpath, String& out) override {
    com::CComBSTR path;
    CharsToBstr(path, xpath);
    com::CComBSTR text;
    return Deliver(DomGetString(path.View(), text), out, text);
  }
  // A missing node and an empty text both give 0.
  std::uint32_t GetStringLength(const Char* xpath) override {
    com::CComBSTR path;
    CharsToBstr(path, xpath);
    com::CComBSTR text;
    return DomGetString(path.View(), text) ? text.Length() : 0;
  }
  // As with GetAttributeInt, the default applies only when DomGetString fails; non-numeric text
  // gives 0.
  std::int32_t GetInt(const Char* xpath, std::int32_t defaultValue) override {
    com::CComBSTR path;
    CharsToBstr(path, xpath);
    com::CComBSTR text;
    return DomGetString(path.View(), text) ? LeadingInt(text.View()) : defaultValue;
  }
  bool Save(const Char* path) override {
    com::CComBSTR p;
    CharsToBstr(p, path);
    return DomSave(p.View());
  }
  bool LoadFile(const Char* path) override {
    com::CComBSTR p;
    CharsToBstr(p, path);
    return DomLoad(p.View());
  }
  bool AddSchema(const Char* namespaceUri, const Char* schemaXml) override {
    com::CComBSTR ns;
    com::CComBSTR text;
    CharsToBstr(ns, namespaceUri);
    CharsToBstr(text, schemaXml);
    return DomAddSchema(ns.View(), text.View());
  }
  bool ClearSchemas() override { return DomClearSchemas(); }
  bool Validate() override { return DomValidate(); }

  // The string-type conversions each concrete store supplies.
  // Allocates 32 units when `buffer` is empty, then writes the value with "%d".
  virtual void FormatIntRaw(RawString& buffer, std::int32_t value) = 0;
  // Copies the worker's BSTR result into the store's string type.
  virtual void AssignFromBstr(String& out, const com::CComBSTR& holder) = 0;
  virtual void StringToBstr(com::CComBSTR& out, const String& text) = 0;
  // Turns incoming UTF-16 text into the BSTR that the workers read.
  virtual void CharsToBstr(com::CComBSTR& out, const Char* text) = 0;
  // Releases what FormatIntRaw allocated; each formatted number calls this once.
  virtual void FreeRawString(RawString& buffer) = 0;
  virtual const Char* RawChars(const String& text, bool& mustFree) = 0;

 protected:
  // Protected, so that only a concrete store, which supplies the conversions, can be built.
  MSXML6StoreTmpl() = default;
  const char* FeatureLiteral() const override { return "MSXML6StoreTmpl"; }

 private:
  // Passes the worker's result through, copying the text out only on success.
  bool Deliver(bool found, String& out, const com::CComBSTR& text) {
    if (found) AssignFromBstr(out, text);
    return found;
  }
};

}  // namespace pw::support
