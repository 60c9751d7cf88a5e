// GetContextPath and RemoveModuleItems: paths of settings elements, and removal of module items.
#include "lld/settings/context_guard.h"
#include "lld/settings/scanner_settings_base.h"

namespace pw::lld {

// Builds the path from the current node up to the document node, prepending one "/name" step per
// level, so the root's step comes first. A step gets an [@ID=...] predicate when the node has an
// ID attribute and a [@DependsOnValue=...] predicate when it has that attribute.
com::Bstr GetContextPath(SettingsStore& store) {
  auto saved = store.SaveContext();
  std::u16string path;
  for (;;) {
    const auto name = NodeName(store);
    if (!name || *name == u"#document") break;
    std::u16string step = u"/" + *name;
    if (const auto id = AttributeOf(store, u"ID")) step += u"[@ID=" + XPathLiteral(*id) + u"]";
    if (const auto depends = AttributeOf(store, u"DependsOnValue")) {
      step += u"[@DependsOnValue=" + XPathLiteral(*depends) + u"]";
    }
    path = step + path;
    if (!store.SeekParent()) break;
  }
  // The context is restored only when SaveContext returned something; otherwise the store stays on
  // the top node the loop reached.
  if (saved) {
    store.RestoreContext(saved.get());
    store.FreeSavedContext(std::move(saved));
  }
  return com::Bstr(std::u16string_view(path));
}

// Deletes every node with a ModuleID attribute below the current context, and the guard restores
// the context afterwards. Having no such node counts as success.
bool RemoveModuleItems(SettingsStore& store) {
  ContextGuard guard(store);
  if (!store.SetContext(u"/.//*[@ModuleID]")) return true;
  do {
    // Stops at the first removal that fails, and earlier removals stay done.
    if (!store.RemoveContextNode()) return false;
  } while (store.SeekNextSelected());
  return true;
}

}  // namespace pw::lld
