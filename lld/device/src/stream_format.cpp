// CKELCorVaneOEMLLD::StreamFormatOf: what a job's metadata takes from the current settings for one source and side, read once per job.
#include <string>

#include "lld/kel_corvane_oem_lld.h"
#include "lld/settings/settings_xml.h"

namespace pw::lld {
namespace {

// The ID after `marker` and a double quote in a node path, up to the next quote.
// nullopt: no marker; empty: no closing quote or an empty ID.
std::optional<std::u16string> IdAfter(const std::u16string& path, std::u16string_view marker) {
  // The marker is followed by an opening quote. For example, with marker Streams/List/Item[@ID=
  // and a path holding Streams/List/Item[@ID="3"], the result is "3".
  const std::u16string full = std::u16string(marker) + u"\"";
  const std::size_t at = path.find(full);
  if (at == std::u16string::npos) return std::nullopt;
  const std::size_t start = at + full.size();
  const std::size_t end = path.find(u'"', start);
  // A missing closing quote gives the same empty result as an empty ID, and the caller rejects
  // both.
  if (end == std::u16string::npos) return std::u16string();
  return path.substr(start, end - start);
}


}  // namespace

// Returns a pointer into m_streamFormats, or nullptr after logging any failed step. Failures are
// not cached, so a later call for the same source and side parses the settings again.
const CKELCorVaneOEMLLD::StreamFormat* CKELCorVaneOEMLLD::StreamFormatOf(const std::u16string& documentSource,
                                                                         const std::u16string& side) {
  // The current settings cannot change within a job: they are read once per
  // job for each source and side.
  const std::u16string key = documentSource + u'\n' + side;
  if (const auto found = m_streamFormats.find(key); found != m_streamFormats.end()) return &found->second;

  const com::Bstr current = m_pSettings->GetCurrent();
  if (current.IsNull()) {
    LogError("GenerateMetaData failed because GetCurrent() failed");
    return nullptr;
  }
  ScopedSettingsStore holder;
  SettingsStore& settings = holder.store;
  if (!settings.ParseXML(current.Get())) {
    LogError("GenerateMetaData failed because ParseXML(strCurrenSet) failed");
    return nullptr;
  }
  StreamFormat format;
  if (!settings.SeekRootNode()) {
    LogError("GenerateMetaData failed because SeekRootNode() failed");
    return nullptr;
  }
  // The caller's source goes through XPathLiteral, while `side` is placed inside double quotes as
  // it stands.
  const std::u16string source_path = u"//Item[@Name=\"DocumentSource\"][@ID=" + XPathLiteral(documentSource) + u"]";
  const std::u16string image_path = u".//Item[@Name=\"ImageSource\"][@Type=\"" + side + u"\"][@IsSet=\"true\"]";
  const std::u16string stream_path = u".//Item[@Name=\"Stream\"][@IsSet=\"true\"]";
  // Each context is searched from the previous one: the source, then the set image source of this
  // side under it, then the set stream under that. `shown` is the text logged in place of the
  // path, and for the image source it omits the side.
  const std::pair<const std::u16string*, const char*> contexts[] = {
      {&source_path, nullptr},
      {&image_path, ".//Item[@Name=\"ImageSource\"][@IsSet=\"true\"]"},
      {&stream_path, nullptr},
  };
  for (const auto& [path, shown] : contexts) {
    if (!settings.SetContext(path->c_str())) {
      LogError("GenerateMetaData failed because SetContext(%s) failed",
               shown != nullptr ? shown : LogText(*path).c_str());
      return nullptr;
    }
  }

  // All three IDs come from the path of the final stream context node, which names its document
  // source, image source and stream ancestors.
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
      return nullptr;
    }
    if (value->empty()) {
      LogError("GenerateMetaData failed because strTemp.find(%ss ID) failed", id.name);
      return nullptr;
    }
    // The texts are pairs of a metadata element and its value, in the order DocumentSource,
    // ImageSource and Stream, followed by the format values in table order.
    format.texts.emplace_back(id.element, *value);
  }

  // Format is looked up under the stream context reached above.
  if (!settings.SetContext(u"Format")) {
    LogError("GenerateMetaData failed because SetContext(Format) failed");
    return nullptr;
  }
  const struct {
    const char16_t* source;
    const char16_t* element;
  } formats[] = {
      {u"Pixels/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/Pixels"},
      {u"Interleaves/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/Interleave"},
      {nullptr, nullptr},  // the alignment
      {u"Compressions/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/Compression"},
      {u"LineOrders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/LineOrder"},
      {u"PixelOrders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/PixelOrder"},
      {u"PixelGenders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/PixelGender"},
      {u"BitOrders/Enum/Value[@IsCurrent=\"true\"]", u"/Result/Format/BitOrder"},
  };
  // Pixels comes before Interleaves in the table. A SingleChannel pixel value therefore makes the
  // loop skip the Interleave element entirely, neither reading nor emitting it.
  bool single_channel = false;
  for (const auto& entry : formats) {
    // The null row marks where the alignment is read: as an integer that must be positive, with -1
    // as the missing default. It adds no text.
    if (entry.source == nullptr) {
      format.alignment = settings.GetInt(u"Alignments/Range/Value", -1);
      if (format.alignment <= 0) {
        LogError("GenerateMetaData failed because GetInt(%s) failed", "Alignments/Range/Value");
        return nullptr;
      }
      continue;
    }
    if (single_channel && std::u16string_view(entry.element) == u"/Result/Format/Interleave") continue;
    com::Bstr value;
    if (!settings.GetString(entry.source, value)) {
      LogError("GenerateMetaData failed because GetString(%s) failed", LogText(entry.source).c_str());
      return nullptr;
    }
    if (std::u16string_view(entry.element) == u"/Result/Format/Pixels") {
      single_channel = value.View() == u"SingleChannel";
    }
    format.texts.emplace_back(entry.element, value.ToU16String());
  }

  // BitDepth and Frame are read one level above the Format node.
  if (!settings.SeekParent()) {
    LogError("GenerateMetaData failed because SeekParent() failed");
    return nullptr;
  }
  format.depth = settings.GetAttributeInt(u"BitDepth", -1);
  // A depth of 0 would divide the width by zero.
  if (format.depth <= 0) {
    LogError("GenerateMetaData failed because GetAttributeInt(kBITDEPTH) failed");
    return nullptr;
  }
  format.left = settings.GetInt(u"Frame/Left", -1);
  format.top = settings.GetInt(u"Frame/Top", -1);
  // The -1 default marks a missing value, so 0 is a valid left or top but any negative value
  // fails.
  if (format.left < 0 || format.top < 0) {
    LogError("GenerateMetaData failed because GetInt(%s) failed", format.left < 0 ? "Frame/Left" : "Frame/Top");
    return nullptr;
  }
  if (!settings.SeekRootNode()) {
    LogError("GenerateMetaData failed because SeekRootNode() failed");
    return nullptr;
  }
  // The gamma flag is true only when the On value is current. When the option is missing it is
  // just false, not a failure.
  format.gamma_applied = settings.SetContext(u"./UseVRSGammaTable/Enum/Value[.='On'][@IsCurrent='true']");
  // Reached only after the lookup missed, so this emplace inserts the new entry and returns a
  // pointer to the stored copy.
  return &m_streamFormats.emplace(key, std::move(format)).first->second;
}

}  // namespace pw::lld
