// Reading the LLD's buttons document.
#include "buttons_document.h"

#include "support/xml/msxml6_store_stl.h"

namespace pw::hal {

// Two shapes are read: a /Buttons/Event alone gives only the function number and leaves the three
// flags as they were, while a /Buttons/Button with ID 2 or 3 sets both button flags and needs an
// Event whose text is Long or Short.
bool ParseButtonsDocument(const std::u16string& text, bool& button2, bool& button3, bool& long_press,
                          std::int32_t& function) {
  function = 1;
  support::MSXML6StoreSTL store;
  if (!store.Initialize() || !store.ParseXML(text.c_str()) || !store.SeekRootNode()) return false;
  std::u16string value;
  if (store.SetContext(u"/Buttons/Event")) {
    // In this shape Function must be present, so a document without it fails instead of getting 1.
    if (!store.GetAttribute(u"Function", value)) return false;
    function = store.GetAttributeInt(u"Function", 1);
    return true;
  }
  if (!store.SetContext(u"/Buttons/Button")) return false;
  const std::int32_t id = store.GetAttributeInt(u"ID", 0);
  if (id == 2) {
    button2 = true;
    button3 = false;
  } else if (id == 3) {
    button2 = false;
    button3 = true;
  } else {
    return false;
  }
  if (!store.SetContext(u"/Buttons/Button/Event")) return false;
  if (store.GetAttribute(u"Function", value)) function = store.GetAttributeInt(u"Function", 1);
  std::u16string kind;
  // Any other text, the empty one included, returns false after the button flags and function were
  // already written.
  store.GetContextText(kind);
  if (kind == u"Long") {
    long_press = true;
    return true;
  }
  if (kind == u"Short") {
    long_press = false;
    return true;
  }
  return false;
}

}  // namespace pw::hal
