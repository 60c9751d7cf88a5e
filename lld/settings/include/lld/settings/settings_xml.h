// Small helpers of the settings model over the BSTR XML store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/xml/msxml6_store_bstr.h"

namespace pw::lld {

using SettingsStore = support::MSXML6StoreBSTR;

// Text for log lines (UTF-8; characters that do not convert become '?').
std::string LogText(std::u16string_view text);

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

// Text taken from a device record for a settings document: cut at its first NUL
// and at `width` bytes, each byte widened to one character, and characters that
// XML 1.0 cannot carry replaced by '?'.
std::u16string DeviceText(const char* bytes, std::size_t width);

}  // namespace pw::lld
