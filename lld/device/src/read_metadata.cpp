// CKELCorVaneOEMLLD::GenerateMetaData: a block's metadata document from resource 120 and the current settings.
#include <optional>
#include <string>

#include "lld/kel_corvane_oem_lld.h"
#include "lld/metadata_template.h"
#include "lld/settings/settings_xml.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

// Resource 120 does not change while the library is loaded: it is loaded and
// taken apart once, not for every block.
const MetadataTemplate* CKELCorVaneOEMLLD::LoadedMetadataTemplate() {
  // The static is built once, and its initialisation is thread-safe. A failed load or parse stays
  // failed for as long as the library is loaded.
  static const std::optional<MetadataTemplate> loaded = []() -> std::optional<MetadataTemplate> {
    com::Bstr text;
    if (!GetXMLfromResources(IDR_XML_METADATA, text)) return std::nullopt;
    return MetadataTemplate::Parse(text.View());
  }();
  if (!loaded) {
    // On failure the resource is loaded again only to choose which error to log.
    com::Bstr text;
    if (!GetXMLfromResources(IDR_XML_METADATA, text)) {
      LogError("GenerateMetaData failed because GetXMLfromResources() failed");
    } else {
      LogError("GenerateMetaData failed because ParseXML(strMetaData) failed");
    }
    return nullptr;
  }
  return &*loaded;
}

// Every failure except a failed Page slot returns false and leaves the output null. A failed Page
// slot is only logged, and the document is still built.
bool CKELCorVaneOEMLLD::GenerateMetaData(const WindowDescription& window, std::uint32_t dwLines, bool bEndOfImage,
                                         com::BSTR* pstrMetaData, const std::u16string& documentSource) {
  support::CFuncTraceHolder trace(*this, "GenerateMetaData");
  if (trace) {
    trace->TraceMsg("dwLines = %d, bEndOfImage = %d, pstrMetaData = 0x%lX", static_cast<int>(dwLines),
                    bEndOfImage ? 1 : 0, reinterpret_cast<unsigned long>(pstrMetaData));
  }
  *pstrMetaData = nullptr;

  const MetadataTemplate* shape = LoadedMetadataTemplate();
  if (shape == nullptr) return false;
  MetadataDocument meta(*shape);
  const pw5150::ScanParameter& scan = window.ScanParameter;
  // The side and counters are read as they stand when Read calls this, which is before Read flips
  // the side and advances the counters.
  const std::uint32_t side_lines = m_bBackSide ? m_ulBackLines : m_ulFrontLines;
  const std::u16string side = m_bBackSide ? u"Back" : u"Front";
  // OverScan is On only when an overscan flag is set, the driver ability bit 0x80 is present and
  // the scan is not flatbed.
  const bool overscan = (window.WindowFlags & (kWindowTopOverscan | kWindowBottomOverscan)) != 0 &&
                        (m_pSettings->GetAbility().DriverFunctionSupport2 & 0x80) != 0 &&
                        scan.ScanMethod != kScanMethodFlatbed;
  const auto as_int = [](std::uint32_t value) { return static_cast<std::int32_t>(value); };

  if (!meta.SetInt(u"/Result/EstimateLength", as_int(window.EstimateLength))) {
    LogError("GenerateMetaData failed because SetInt(EstimateLength) failed");
    return false;
  }
  if (!meta.SetInt(u"/Result/Address/Page", as_int(m_ulPageCount))) {
    LogError("GenerateMetaData failed because SetInt(Page) failed");
  }
  struct IntField {
    const char16_t* path;
    std::int32_t value;
    const char* failure;
  };
  struct TextField {
    const char16_t* path;
    std::u16string value;
    const char* failure;
  };
  if (!meta.SetInt(u"/Result/Address/Image", as_int(m_ulImageCount))) {
    LogError("GenerateMetaData failed because SetInt(Image) failed");
    return false;
  }
  if (!meta.SetString(u"/Result/Address/Side", side)) {
    LogError("GenerateMetaData failed because SetString(Side) failed");
    return false;
  }
  const IntField lines[] = {
      {u"/Result/Address/LineOffset", as_int(side_lines - dwLines), "SetInt(LineOffset)"},
      {u"/Result/Address/NumberOfLines", as_int(dwLines), "SetInt(NumberOfLines)"},
  };
  for (const IntField& field : lines) {
    if (!meta.SetInt(field.path, field.value)) {
      LogError("GenerateMetaData failed because %s failed", field.failure);
      return false;
    }
  }
  const TextField modes[] = {
      {u"/Result/Address/ScanMode", scan.ScanMethod == kScanMethodDuplex ? u"Duplex" : u"Simplex",
       "SetString(ScanMode)"},
      {u"/Result/Address/OverScan", overscan ? u"On" : u"Off", "SetString(OverScan)"},
  };
  for (const TextField& field : modes) {
    if (!meta.SetString(field.path, field.value)) {
      LogError("GenerateMetaData failed because %s failed", field.failure);
      return false;
    }
  }
  const IntField sizes[] = {
      {u"/Result/Format/BytesPerLine", as_int(window.BytesPerLine), "SetInt(BytesPerLine)"},
      {u"/Result/ImageDimensions/Length", bEndOfImage ? as_int(side_lines) : 0, "SetInt(Length)"},
      {u"/Result/Resolutions/X", scan.XRes, "SetInt(Resolutions/X)"},
      {u"/Result/Resolutions/Y", scan.YRes, "SetInt(Resolutions/Y)"},
  };
  for (const IntField& field : sizes) {
    if (!meta.SetInt(field.path, field.value)) {
      LogError("GenerateMetaData failed because %s failed", field.failure);
      return false;
    }
  }

  const StreamFormat* format = StreamFormatOf(documentSource, side);
  // A source and side with no stream format fail without a log entry.
  if (format == nullptr) return false;
  for (const auto& [element, value] : format->texts) {
    if (!meta.SetString(element, value)) {
      LogError("GenerateMetaData failed because SetString(%s) failed", LogText(element).c_str());
      return false;
    }
  }
  // The sheet's number in the job: both sides of a sheet carry the same one.
  const auto width = static_cast<std::int32_t>(static_cast<std::uint64_t>(window.BytesPerLine) * 8 / format->depth);
  const IntField numbers[] = {
      {u"/Result/Address/ImageFromTheStream", as_int(m_ulPageCount), "SetInt(ImageInTheStream)"},
      {u"/Result/Format/Alignment", format->alignment, "SetInt(Alignment)"},
      {u"/Result/Format/BitsPerPixel", format->depth, "SetInt(BitsPerPixel)"},
      {u"/Result/ImageDimensions/Width", width, "SetInt(Width)"},
      {u"/Result/ImageDimensions/Left",
       static_cast<std::int32_t>(static_cast<std::int64_t>(format->left) * scan.XRes / 1000), "SetInt(Left)"},
      {u"/Result/ImageDimensions/Top",
       static_cast<std::int32_t>(static_cast<std::int64_t>(format->top) * scan.YRes / 1000), "SetInt(Top)"},
  };
  for (const IntField& field : numbers) {
    if (!meta.SetInt(field.path, field.value)) {
      LogError("GenerateMetaData failed because %s failed", field.failure);
      return false;
    }
  }

  // A block that ends its image with no lines, on a side that counted none, gets an empty
  // PageWasBlank element.
  if (bEndOfImage && dwLines == 0 && side_lines == 0) meta.Append(u"PageWasBlank");
  // The template carries no GammaApplied element: it is added when the setting asks for it.
  if (format->gamma_applied) meta.Append(u"GammaApplied", u"1");

  *pstrMetaData = com::Bstr(std::u16string_view(meta.Text())).Detach();
  return true;
}

}  // namespace pw::lld
