// Small helpers of the settings model over the BSTR XML store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/xml/msxml6_store_bstr.h"

namespace pw::lld {

using SettingsStore = support::MSXML6StoreBSTR;

// A store initialised for one document and torn down however the scope ends.
struct ScopedSettingsStore {
  ScopedSettingsStore() { store.Initialize(); }
  ~ScopedSettingsStore() { store.Uninitialize(); }
  ScopedSettingsStore(const ScopedSettingsStore&) = delete;
  ScopedSettingsStore& operator=(const ScopedSettingsStore&) = delete;
  SettingsStore store;
};

// Text for log lines (UTF-8; characters that do not convert become '?').
std::string LogText(std::u16string_view text);
// A settings document as LogText, with the texts of its network passwords and
// keys masked (also in a document that cannot be parsed).
std::string DocumentLogText(std::u16string_view document);

// The attribute of the context node, or nullopt when it is missing.
std::optional<std::u16string> AttributeOf(SettingsStore& store, const char16_t* name);
// The text at an XPath from the context node, or nullopt when nothing matches.
std::optional<std::u16string> StringAt(SettingsStore& store, std::u16string_view xpath);
// The name of the current node, or nullopt.
std::optional<std::u16string> NodeName(SettingsStore& store);

// `value` as an XPath string literal: in double quotes, in single quotes when it
// holds a double quote, or built with concat() when it holds both, so that text
// from outside never changes what a path selects.
std::u16string XPathLiteral(std::u16string_view value);

}  // namespace pw::lld
