// A key as a user writes it on the command line: "HKLM\Software\..." split into its predefined key and path.
#include "key_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pw::reg {

namespace {

// One entry per predefined key, carrying both spellings a user may type.
struct RootName {
  const char* long_name;
  const char* short_name;
  registry::RootKey root;
};

constexpr std::array kRoots{
    RootName{"HKEY_LOCAL_MACHINE", "HKLM", registry::HKEY_LOCAL_MACHINE},
    RootName{"HKEY_CURRENT_USER", "HKCU", registry::HKEY_CURRENT_USER},
    RootName{"HKEY_CLASSES_ROOT", "HKCR", registry::HKEY_CLASSES_ROOT},
};

std::string Upper(std::string text) {
  // Each char is passed to toupper as unsigned char, because negative values other than EOF are
  // not valid input to it.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

std::optional<KeyName> ParseKeyName(const std::string& text) {
  std::string normal = text;
  // Slashes become backslashes before the split. For example, "hklm/software/TavroData" gives the
  // head "HKLM" and the path "software\TavroData"; the path keeps its letter case.
  std::replace(normal.begin(), normal.end(), '/', '\\');
  const std::size_t slash = normal.find('\\');
  const std::string head = Upper(normal.substr(0, slash));
  for (const RootName& name : kRoots) {
    if (head != name.long_name && head != name.short_name) continue;
    KeyName key;
    key.root = name.root;
    // Without a separator the key is the root itself and the path stays empty; "HKLM\" also gives
    // an empty path.
    if (slash != std::string::npos) key.path = normal.substr(slash + 1);
    return key;
  }
  return std::nullopt;
}

std::string FullName(const KeyName& key) {
  for (const RootName& name : kRoots) {
    // The long name is always used. A root that is not in the table falls back to the path alone.
    if (name.root == key.root) return key.path.empty() ? name.long_name : std::string(name.long_name) + "\\" + key.path;
  }
  return key.path;
}

}  // namespace pw::reg
