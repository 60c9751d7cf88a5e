// RemoveNonCurrentItems: reduces a settings document to its current choices.
#include "lld/settings/scanner_settings_base.h"

namespace pw::lld {

namespace {

bool IsChoiceContainer(const std::u16string& name) { return name == u"List" || name == u"Enum"; }

// An entry of an enumeration or list is kept when it is the current value, a
// set-up sensor or a set item.
bool IsKeptEntry(SettingsStore& store) {
  if (AttributeOf(store, u"IsCurrent") == u"true") return true;
  if (AttributeOf(store, u"Usage") == u"Setup") return true;
  return AttributeOf(store, u"IsSet") == u"true";
}

}  // namespace

bool CKELScannerSettingsBase::RemoveNonCurrentItems(SettingsStore& store, bool* emptied) {
  if (emptied != nullptr) *emptied = false;
  if (!store.SeekFirstChild()) return true;
  for (;;) {
    // The context is a child C of the node N we started on.
    const auto name = NodeName(store);
    if (!name) {
      LogError("RemoveNonCurrentItems failed because GetCurrentNodeName(%s)", "");
      return false;
    }
    bool childEmptied = false;
    if (!IsChoiceContainer(*name)) {
      RemoveNonCurrentItems(store, &childEmptied);
    } else {
      // Walk the entries of the enumeration or list.
      bool more = store.SeekFirstChild();
      while (more) {
        if (IsKeptEntry(store)) {
          RemoveNonCurrentItems(store, nullptr);
          more = store.SeekNextSibling();
        } else {
          store.RemoveContextNode();  // the context is C again
          more = store.SeekFirstChild();
        }
      }
      const auto here = NodeName(store);
      if (!here || !IsChoiceContainer(*here)) store.SeekParent();
      // C is empty when it has no first child; look without moving.
      auto saved = store.SaveContext();
      const bool hasChild = store.SeekFirstChild();
      store.RestoreContext(saved.get());
      childEmptied = !hasChild;
    }
    if (childEmptied) {
      store.RemoveContextNode();  // the context is N
      if (!store.SeekFirstChild()) {
        if (emptied != nullptr) *emptied = true;
        return true;
      }
      continue;
    }
    if (!store.SeekNextSibling()) {
      store.SeekParent();
      return true;
    }
  }
}

}  // namespace pw::lld
