// The control codes that need no device: device list, namespace list and schema.
#include "lld/deviceless_codes.h"

#include "lld/kel_base_lld.h"
#include "lld/lld_errors.h"
#include "lld/scanner_enum.h"
#include "lld/xml_text.h"

namespace pw::lld {
namespace {

// Pairs a URI's path after kNamespaceBase with the id of its schema resource.
struct SchemaEntry {
  std::u16string_view path;
  std::uint32_t resource;
};

// In the order the URIs are compared.
constexpr SchemaEntry kSchemas[] = {
    {u"/xmlschemas/1.0/Scanner", 126},
    {u"/xmlschemas/1.0/KELTypes", 121},
    {u"/xmlschemas/1.0/Transform", 123},
    {u"/xmlschemas/1.0/Document", 125},
};

std::u16string Uri(std::u16string_view path) { return std::u16string(kNamespaceBase) + std::u16string(path); }

// A null output gives LLD_E_INVALID_PARAMETER; otherwise the new string's ownership passes to the
// caller.
std::uint32_t Hand(const std::u16string& text, com::BSTR* pstrOut) {
  if (pstrOut == nullptr) return LLD_E_INVALID_PARAMETER;
  *pstrOut = com::Bstr(std::u16string_view(text)).Detach();
  return LLD_OK;
}

}  // namespace

// IDs count from 0 in the order of `paths`, so two paths give ID="0" and ID="1", each path wrapped
// in a CDATA section.
std::u16string DeviceListXml(const std::vector<std::u16string>& paths) {
  std::u16string xml = u"<DeviceList ScannerModel=\"PW5150\">\r\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    xml += u"\t<DeviceID ID=\"" + Widen(std::to_string(i)) + u"\">" + CdataSection(paths[i]) + u"</DeviceID>\r\n";
  }
  xml += u"</DeviceList>";
  return xml;
}

std::u16string NamespaceListXml() {
  std::u16string xml = u"<NamespaceList>";
  // One Namespace element per table row, in table order.
  for (const SchemaEntry& schema : kSchemas) xml += u"         <Namespace>" + Uri(schema.path) + u"</Namespace>";
  xml += u"       </NamespaceList>";
  return xml;
}

std::uint32_t GetDeviceList(com::BSTR* pstrOut) {
  CScannerEnum scanners(kModelVendorId, kModelProductId);
  return Hand(DeviceListXml(scanners.FindScanners()), pstrOut);
}

std::uint32_t GetNamespaceList(com::BSTR* pstrOut) { return Hand(NamespaceListXml(), pstrOut); }

std::uint32_t GetSchema(const char16_t* strIn, com::BSTR* pstrOut) {
  // A null input becomes an empty view, which equals none of the URIs because each of them has a
  // nonempty path, so it ends in LLD_E_INVALID_PARAMETER.
  const std::u16string_view wanted = strIn != nullptr ? std::u16string_view(strIn) : std::u16string_view();
  for (const SchemaEntry& schema : kSchemas) {
    // The match is an exact, case-sensitive comparison with the whole URI.
    if (wanted != Uri(schema.path)) continue;
    com::Bstr document;
    // A matched URI with a null output or a missing resource gives LLD_E_UNEXPECTED.
    if (pstrOut == nullptr || !CKELBaseLLD::GetXMLfromResources(schema.resource, document)) return LLD_E_UNEXPECTED;
    *pstrOut = document.Detach();
    return LLD_OK;
  }
  return LLD_E_INVALID_PARAMETER;
}

}  // namespace pw::lld
