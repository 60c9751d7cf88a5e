// The HAL documents written by text.
#include "hal/documents.h"

#include "hal/coclasses.h"

namespace pw::hal {

namespace {
// Each HALGUID element and the end tag are set off by this run of blanks.
constexpr std::u16string_view kIdListIndent = u"                               ";
static_assert(kIdListIndent.size() == 31);

std::u16string Decimal(std::int64_t value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

// A buffer name is the client's text: escaped, it stays the element's text
// whatever it holds, and the reader gets back exactly that name.
std::u16string XmlText(std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (const char16_t c : text) {
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}
}  // namespace

std::u16string ClsidText(const com::CLSID& clsid) { return com::FormatGuidU16(clsid); }

std::u16string HalIdListDocument() {
  std::u16string text = u"<HALIDList ScannerModel=\"";
  text += kScannerModel;
  text += u"\">";
  for (std::size_t index = 0; index < kScannerCoclasses.size(); ++index) {
    text += kIdListIndent;
    text += u"<HALGUID ID=\"" + Decimal(static_cast<std::int64_t>(index)) + u"\">";
    text += ClsidText(kScannerCoclasses[index]);
    text += u"</HALGUID>";
  }
  text += kIdListIndent;
  text += u"</HALIDList>";
  return text;
}

std::u16string HalClsidDocument(const com::CLSID& clsid) {
  return u"<HAL_CLSID>\r\n\t" + ClsidText(clsid) + u"\r\n</HAL_CLSID>";
}

std::u16string AllocateVBufferParameters(std::u16string_view name, std::int64_t requested_size) {
  return u"<Parameters><MMFName>" + XmlText(name) + u"</MMFName><ReqSize>" + Decimal(requested_size) +
         u"</ReqSize></Parameters>";
}

std::u16string ReleaseVBufferParameters(std::u16string_view name) {
  return u"<Parameters><MMFName>" + XmlText(name) + u"</MMFName></Parameters>";
}

std::u16string BufferDocument(std::u16string_view name) {
  return u"<Buffer><Name>" + std::u16string(name) + u"</Name></Buffer>";
}

}  // namespace pw::hal
