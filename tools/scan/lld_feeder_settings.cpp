// The current settings of a feeder job, made from the low-level driver's supported settings.
#include "lld_feeder_settings.h"

#include <string>

#include "platform/com/bstr_holder.h"
#include "support/xml/msxml6_store_bstr.h"

namespace pw::scan {
namespace {

// Path to the feeder's DocumentSource item; each side and stream path below is built on it, so
// only the feeder's own sides and streams are edited.
constexpr std::u16string_view kFeeder = u"//Item[@Name=\"DocumentSource\"][@ID=\"ADF\"]";

// Sets or clears a flag attribute of the store's context node.
void Flag(support::MSXML6StoreBSTR& store, const char16_t* name, bool on) {
  if (on) store.SetAttribute(name, u"true");
  else store.RemoveAttribute(name);
}

// Each lookup restarts from the root, so a path is absolute whatever context the previous call
// left; the result is whether SetContext found a match.
bool At(support::MSXML6StoreBSTR& store, const std::u16string& path) {
  store.SeekRootNode();
  return store.SetContext(path.c_str());
}

// Marks `dpi` as the only current resolution of the stream at the context.
void Resolution(support::MSXML6StoreBSTR& store, const std::u16string& stream, int dpi) {
  // Clears IsCurrent from every value that carries it, walking the selection with
  // SeekNextSelected, so at most the one value set below stays current.
  if (At(store, stream + u"//Resolutions/Enum/Value[@IsCurrent]")) {
    do store.RemoveAttribute(u"IsCurrent");
    while (store.SeekNextSelected());
  }
  // The digits are ASCII, so each char widens to one char16_t: 300 becomes u"300".
  std::u16string digits;
  for (const char c : std::to_string(dpi)) digits.push_back(static_cast<char16_t>(c));
  const std::u16string value = stream + u"//Resolutions/Enum/Value[.='" + digits + u"']";
  // When the stream offers no value equal to dpi, the stream is left with no current resolution at
  // all.
  if (At(store, value)) store.SetAttribute(u"IsCurrent", u"true");
}

}  // namespace

std::optional<std::u16string> FeederOnlySettings(std::u16string_view supported, bool duplex, bool color, int dpi) {
  support::MSXML6StoreBSTR store;
  // A store that cannot start gives nullopt before any parse, the same answer as an unreadable
  // document.
  if (!store.Initialize()) return std::nullopt;
  const com::Bstr text(supported);
  std::optional<std::u16string> out;
  // A document without a feeder item also leaves out empty; Uninitialize still runs on both paths.
  if (store.ParseXML(text.Get()) && At(store, std::u16string(kFeeder))) {
    if (At(store, u"//Item[@Name=\"DocumentSource\"][@ID=\"Flatbed\"]")) Flag(store, u"IsSet", false);
    for (const std::u16string side : {u"Front", u"Back"}) {
      const std::u16string source =
          std::u16string(kFeeder) + u"//Item[@Name=\"ImageSource\"][@Type=\"" + side + u"\"]";
      if (!At(store, source)) continue;
      // Only the back side follows duplex; the front keeps whatever IsSet it already had.
      if (side == u"Back") Flag(store, u"IsSet", duplex);
      for (const std::u16string type : {u"Color", u"Gray", u"Mono"}) {
        const std::u16string stream = source + u"//Item[@Name=\"Stream\"][@Type=\"" + type + u"\"]";
        if (!At(store, stream)) continue;
        // Mono is never chosen: with color false the grey stream is set, and each other stream of
        // that side is cleared.
        const bool chosen = type == (color ? u"Color" : u"Gray");
        Flag(store, u"IsSet", chosen);
        if (chosen) Resolution(store, stream, dpi);
      }
    }
    com::Bstr document;
    store.SeekRootNode();
    if (store.GetDocumentXml(document)) out = document.ToU16String();
  }
  store.Uninitialize();
  return out;
}

}  // namespace pw::scan
