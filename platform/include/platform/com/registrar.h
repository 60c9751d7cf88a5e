// The registrar: runs a registration script (REGISTRY resource) to register or unregister a server's keys.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/registry/key.h"

namespace pw::platform::com {

// One %KEY% of a script and the text that stands for it.
struct RegistrarReplacement {
  std::string key;
  std::u16string value;
};

// Where a script's roots lead. HKCR is the classes root, or the user's
// Software\Classes for a registration per user.
struct RegistrarRoots {
  bool per_user = false;
};

// Runs `script`:
//   <root> { <key> ... }        roots HKCR, HKLM, HKCU (also spelled out)
//   [NoRemove|ForceRemove|Delete] <name> [= s|d '<value>'] [{ <keys and vals> }]
//   val <name> = s|d '<value>'
// Names and values may be quoted ('...', '' for a quote); %KEY% is replaced
// in both. Registering creates keys and values (ForceRemove empties a key
// first); unregistering removes every key not marked NoRemove with all it
// holds, and the named values of NoRemove keys. DISP_E_EXCEPTION for a script
// that does not parse or a %KEY% without replacement (nothing is written then),
// else the first registry failure as an HRESULT.
HRESULT RunRegistrarScript(std::string_view script, std::span<const RegistrarReplacement> replacements,
                           bool do_register, const RegistrarRoots& roots = {});

}  // namespace pw::platform::com
