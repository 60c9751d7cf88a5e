// A key as a user writes it on the command line: "HKLM\Software\..." split into its predefined key and path.
#pragma once

#include <optional>
#include <string>

#include "platform/registry/types.h"

namespace pw::reg {

struct KeyName {
  registry::RootKey root = registry::HKEY_LOCAL_MACHINE;
  std::string path;  // below the root, without a leading '\'; empty for the root itself
};

// Accepts HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT and their
// short forms HKLM, HKCU, HKCR (any letter case), then optionally '\' and a
// path; '/' is taken for '\' so that shells need no quoting. Nullopt when the
// text names no predefined key.
std::optional<KeyName> ParseKeyName(const std::string& text);

// "HKEY_LOCAL_MACHINE\Software\..." for messages and listings.
std::string FullName(const KeyName& key);

}  // namespace pw::reg
