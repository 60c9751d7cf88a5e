// ConvertXmlToSettings: the current settings as one or two window descriptions.
#include <cstring>

#include "lld/settings/scanner_settings_cv_oem.h"
#include "support/log/func_trace_holder.h"

namespace pw::lld {

namespace {

// One converted document source, kept aside until every conversion succeeded.
struct ConvertedSource {
  // Results are held here and copied into the model only after every conversion has succeeded.
  WindowDescription window{};
  WindowTables tables{};
  std::u16string id;
};

}  // namespace

// Parses currentXml into a new store, finds the set DocumentSource items and converts the main one
// and then the other one. Only after both succeed does it copy the results into the model's window
// 1 and window 2 members. Any failure leaves those members untouched, and FlagsGuard restores the
// three flags.
bool CScannerSettings_CV_OEM::ConvertXmlToSettings(std::u16string_view currentXml) {
  support::CFuncTraceHolder trace(*this, "ConvertXmlToSettings");
  // A conversion that fails leaves the model as it was, its source flags included.
  struct FlagsGuard {
    CScannerSettings_CV_OEM& model;
    bool twoWindows = model.m_bTwoWindows;
    bool autoFeedOff = model.m_bAutoFeedOff;
    bool useSecondWindow = model.m_bUseSecondWindow;
    bool committed = false;
    ~FlagsGuard() {
      if (committed) return;
      model.m_bTwoWindows = twoWindows;
      model.m_bAutoFeedOff = autoFeedOff;
      model.m_bUseSecondWindow = useSecondWindow;
    }
  } flags{*this};
  m_bUseSecondWindow = false;
  SettingsStore store;
  if (!store.Initialize()) {
    LogError("ConvertXmlToSettings failed because MSXML6StoreBSTR.Initialize() failed");
    return false;
  }
  const std::u16string text(currentXml);
  if (!store.ParseXML(text.c_str())) {
    LogError("ConvertXmlToSettings failed to parse strCurrentSettings");
    return false;
  }
  if (!store.SetContext(u"//Item[@Name=\"DocumentSource\"][@IsSet=\"true\"]")) {
    LogError("ConvertXmlToSettings cannot find current DocumentSource");
    return false;
  }
  m_bTwoWindows = false;
  m_bAutoFeedOff = false;

  // The set document sources by path, the main one first.
  std::u16string mainPath = GetContextPath(store).ToU16String();
  std::u16string otherPath;
  if (store.SeekNextSelected()) {
    const auto type = AttributeOf(store, u"Type");
    if (!type) {
      LogError("ConvertXmlToSettings cannot find DocumentSource type");
      return false;
    }
    otherPath = GetContextPath(store).ToU16String();
    // A Feeder-type second source becomes the main one. With a single set source, that source is
    // the main one.
    if (*type == u"Feeder") std::swap(mainPath, otherPath);
  }

  auto convert = [&](const std::u16string& path, ConvertedSource& out) {
    store.SeekRootNode();
    if (!store.SetContext(path.c_str())) return false;
    const auto id = AttributeOf(store, u"ID");
    if (!id) {
      LogError("ConvertXmlToSettings cannot find second image source type");
      return false;
    }
    const auto type = AttributeOf(store, u"Type");
    if (!type) {
      LogError("ConvertXmlToSettings cannot find DocumentSource type");
      return false;
    }
    out.id = *id;
    // Type "Flatbed" is the only type that selects flatbed conversion.
    return ConvertXmlToSettingsForSource(store, out.window, out.tables, *type == u"Flatbed");
  };

  ConvertedSource main;
  if (!convert(mainPath, main)) return false;
  if (!otherPath.empty()) {
    ConvertedSource other;
    if (!convert(otherPath, other)) return false;
    m_windowDescription2 = other.window;
    m_window2 = other.tables;
    m_strWindowSource2 = other.id;
    m_bTwoWindows = true;
  }
  m_windowDescription1 = main.window;
  m_window1 = main.tables;
  m_strWindowSource1 = main.id;
  // m_bAutoFeedOff comes from the last non-flatbed source converted. When it is set on a device
  // with m_bAdfAndFlatbed, only window 1 is used, although window 2's data is still stored.
  if (m_bAutoFeedOff && m_bAdfAndFlatbed) m_bTwoWindows = false;
  // Committing stops the guard from restoring the old flags.
  flags.committed = true;
  return true;
}

}  // namespace pw::lld
