// CKELCorVaneOEMLLD::GenerateMetaData: a block's metadata document from resource 120 and the current settings.
#include <string>

#include "lld/kel_corvane_oem_lld.h"
#include "lld/settings/settings_xml.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {
namespace {

constexpr std::uint8_t kScanMethodFlatbed = 0;
constexpr std::uint8_t kScanMethodDuplex = 4;

// The ID after `marker` and a double quote in a node path, up to the next quote.
// nullopt: no marker; empty: no closing quote or an empty ID.
std::optional<std::u16string> IdAfter(const std::u16string& path, std::u16string_view marker) {
  const std::u16string full = std::u16string(marker) + u"\"";
  const std::size_t at = path.find(full);
  if (at == std::u16string::npos) return std::nullopt;
  const std::size_t start = at + full.size();
  const std::size_t end = path.find(u'"', start);
  if (end == std::u16string::npos) return std::u16string();
  return path.substr(start, end - start);
}

// Both stores are initialised for one document and torn down whatever happens.
struct Store {
  Store() { store.Initialize(); }
  ~Store() { store.Uninitialize(); }
  SettingsStore store;
};

}  // namespace

bool CKELCorVaneOEMLLD::GenerateMetaData(const WindowDescription& window, std::uint32_t dwLines, bool bEndOfImage,
                                         com::BSTR* pstrMetaData, const std::u16string& documentSource) {
  support::CFuncTraceHolder trace(*this, "GenerateMetaData");
  if (trace) {
    trace->TraceMsg("dwLines = %d, bEndOfImage = %d, pstrMetaData = 0x%lX", static_cast<int>(dwLines),
                    bEndOfImage ? 1 : 0, reinterpret_cast<unsigned long>(pstrMetaData));
  }
  *pstrMetaData = nullptr;
  (void)documentSource;

  com::Bstr template_text;
  if (!GetXMLfromResources(IDR_XML_METADATA, template_text)) {
    LogError("GenerateMetaData failed because GetXMLfromResources() failed");
    return false;
  }
  Store meta_holder;
  SettingsStore& meta = meta_holder.store;
  if (!meta.ParseXML(template_text.Get())) {
    LogError("GenerateMetaData failed because ParseXML(strMetaData) failed");
    return false;
  }
  const com::Bstr current = m_pSettings->GetCurrent();
  if (current.IsNull()) {
    LogError("GenerateMetaData failed because GetCurrent() failed");
    return false;
  }
  Store settings_holder;
  SettingsStore& settings = settings_holder.store;
  if (!settings.ParseXML(current.Get())) {
    LogError("GenerateMetaData failed because ParseXML(strCurrenSet) failed");
    return false;
  }

  const pw5150::ScanParameter& scan = window.ScanParameter;
  const std::uint32_t side_lines = m_bBackSide ? m_ulBackLines : m_ulFrontLines;
  const std::u16string side = m_bBackSide ? u"Back" : u"Front";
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
  if (!meta.SetString(u"/Result/Address/Side", side.c_str())) {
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
    if (!meta.SetString(field.path, field.value.c_str())) {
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

  if (!settings.SeekRootNode()) {
    LogError("GenerateMetaData failed because SeekRootNode() failed");
    return false;
  }
  const std::u16string source_path = u"//Item[@Name=\"DocumentSource\"][@ID=" + XPathLiteral(documentSource) + u"]";
  const std::u16string image_path = u".//Item[@Name=\"ImageSource\"][@Type=\"" + side + u"\"][@IsSet=\"true\"]";
  const std::u16string stream_path = u".//Item[@Name=\"Stream\"][@IsSet=\"true\"]";
  const std::pair<const std::u16string*, const char*> contexts[] = {
      {&source_path, nullptr},
      {&image_path, ".//Item[@Name=\"ImageSource\"][@IsSet=\"true\"]"},
      {&stream_path, nullptr},
  };
  for (const auto& [path, shown] : contexts) {
    if (!settings.SetContext(path->c_str())) {
      LogError("GenerateMetaData failed because SetContext(%s) failed",
               shown != nullptr ? shown : LogText(*path).c_str());
      return false;
    }
  }

  const std::u16string node_path = GetContextPath(settings).ToU16String();
  const struct {
    const char16_t* marker;
    const char16_t* element;
    const char* name;
  } ids[] = {
      {u"DocumentSources/List/Item[@ID=", u"/Result/Address/DocumentSource", "DocumentSource"},
      {u"ImageSources/List/Item[@ID=", u"/Result/Address/ImageSource", "ImageSource"},
      {u"Streams/List/Item[@ID=", u"/Result/Address/Stream", "Stream"},
  };
  for (const auto& id : ids) {
    const auto value = IdAfter(node_path, id.marker);
    if (!value) {
      LogError("GenerateMetaData failed because strTemp.find(%ss) failed", id.name);
      return false;
    }
    if (value->empty()) {
      LogError("GenerateMetaData failed because strTemp.find(%ss ID) failed", id.name);
      return false;
    }
    if (!meta.SetString(id.element, value->c_str())) {
      LogError("GenerateMetaData failed because SetString(%s) failed", id.name);
      return false;
    }
  }
  // The sheet's number in the job: both sides of a sheet carry the same one.
  if (!meta.SetInt(u"/Result/Address/ImageFromTheStream", as_int(m_ulPageCount))) {
    LogError("GenerateMetaData failed because SetInt(ImageInTheStream) failed");
    return false;
  }

  if (!settings.SetContext(u"Format")) {
    LogError("GenerateMetaData failed because SetContext(Format) failed");
    return false;
  }
  const struct {
    const char16_t* source;
    const char16_t* element;
    const char* name;
  } formats[] = {
      {u"Pixels/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/Pixels", "Pixels"},
      {u"Interleaves/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/Interleave", "Interleave"},
      {nullptr, u"/Result/Format/Alignment", "Alignment"},
      {u"Compressions/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/Compression", "Compression"},
      {u"LineOrders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/LineOrder", "LineOrder"},
      {u"PixelOrders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/PixelOrder", "PixelOrder"},
      {u"PixelGenders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/PixelGender", "PixelGender"},
      {u"BitOrders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/BitOrder", "BitOrder"},
  };
  bool single_channel = false;
  for (const auto& format : formats) {
    if (format.source == nullptr) {
      const std::int32_t alignment = settings.GetInt(u"Alignments/Range/Value", -1);
      if (alignment <= 0) {
        LogError("GenerateMetaData failed because GetInt(%s) failed", "Alignments/Range/Value");
        return false;
      }
      if (!meta.SetInt(format.element, alignment)) {
        LogError("GenerateMetaData failed because SetInt(Alignment) failed");
        return false;
      }
      continue;
    }
    if (single_channel && std::u16string_view(format.element) == u"/Result/Format/Interleave") continue;
    com::Bstr value;
    if (!settings.GetString(format.source, value)) {
      LogError("GenerateMetaData failed because GetString(%s) failed", LogText(format.source).c_str());
      return false;
    }
    if (std::u16string_view(format.element) == u"/Result/Format/Pixels") {
      single_channel = value.View() == u"SingleChannel";
    }
    if (!meta.SetString(format.element, value.Get())) {
      LogError("GenerateMetaData failed because SetString(%s) failed", format.name);
      return false;
    }
  }

  if (!settings.SeekParent()) {
    LogError("GenerateMetaData failed because SeekParent() failed");
    return false;
  }
  const std::int32_t depth = settings.GetAttributeInt(u"BitDepth", -1);
  // A depth of 0 would divide the width by zero.
  if (depth <= 0) {
    LogError("GenerateMetaData failed because GetAttributeInt(kBITDEPTH) failed");
    return false;
  }
  if (!meta.SetInt(u"/Result/Format/BitsPerPixel", depth)) {
    LogError("GenerateMetaData failed because SetInt(BitsPerPixel) failed");
    return false;
  }
  const auto width = static_cast<std::int32_t>(static_cast<std::uint64_t>(window.BytesPerLine) * 8 / depth);
  if (!meta.SetInt(u"/Result/ImageDimensions/Width", width)) {
    LogError("GenerateMetaData failed because SetInt(Width) failed");
    return false;
  }
  const std::int32_t left = settings.GetInt(u"Frame/Left", -1);
  const std::int32_t top = settings.GetInt(u"Frame/Top", -1);
  if (left < 0 || top < 0) {
    LogError("GenerateMetaData failed because GetInt(%s) failed", left < 0 ? "Frame/Left" : "Frame/Top");
    return false;
  }
  const IntField frame[] = {
      {u"/Result/ImageDimensions/Left",
       static_cast<std::int32_t>(static_cast<std::int64_t>(left) * scan.XRes / 1000), "SetInt(Left)"},
      {u"/Result/ImageDimensions/Top",
       static_cast<std::int32_t>(static_cast<std::int64_t>(top) * scan.YRes / 1000), "SetInt(Top)"},
  };
  for (const IntField& field : frame) {
    if (!meta.SetInt(field.path, field.value)) {
      LogError("GenerateMetaData failed because %s failed", field.failure);
      return false;
    }
  }

  if (bEndOfImage && dwLines == 0 && side_lines == 0) {
    if (!meta.SeekRootNode() || !meta.CreateNode(u"PageWasBlank")) {
      LogError("GenerateMetaData failed because CreateNode PageWasBlank failed  ");
      return false;
    }
  }
  if (!settings.SeekRootNode()) {
    LogError("GenerateMetaData failed because SeekRootNode() failed");
    return false;
  }
  if (settings.SetContext(u"./UseVRSGammaTable/Enum/Value[.='On'][@IsCurrent='true']")) {
    // The template carries no GammaApplied element: it is added when the setting asks for it.
    if (!meta.SetContext(u"/Result/GammaApplied") &&
        !(meta.SeekRootNode() && meta.CreateNode(u"GammaApplied"))) {
      LogError("GenerateMetaData failed because SetContext GammaApplied failed  ");
      return false;
    }
    if (!meta.SetInt(u"/Result/GammaApplied", 1)) {
      LogError("GenerateMetaData failed because SetContext GammaApplied failed  ");
      return false;
    }
  }

  com::Bstr document;
  if (!meta.GetDocumentXml(document)) return false;
  *pstrMetaData = document.Detach();
  return true;
}

}  // namespace pw::lld
