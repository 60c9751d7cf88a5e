// Reading which copy a coclass/AppID pair's keys and files name.
#include "registration_holder.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "bus_files.h"
#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"

namespace pw::hal::service {

namespace {

using registry::Key;

// What a piece names: the holder's base name, and its program's path when the
// piece records one.
struct Named {
  std::u16string base_name;
  std::u16string program;
};

std::optional<std::u16string> DefaultValue(Scope scope, const std::u16string& path) {
  Key classes;
  const std::uint32_t opened = scope == Scope::Machine
                                   ? classes.Open(registry::HKEY_CLASSES_ROOT, u"", registry::KEY_READ)
                                   : classes.Open(registry::HKEY_CURRENT_USER, u"Software\\Classes", registry::KEY_READ);
  Key key;
  std::u16string value;
  if (opened != win::ERROR_SUCCESS || key.Open(classes, path, registry::KEY_READ) != win::ERROR_SUCCESS ||
      key.GetString(u"", value) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

Named NamedBy(const ProgramCopy& copy, Scope scope, SharedPiece piece) {
  switch (piece) {
    case SharedPiece::ClassKeys:
      if (const auto path = DefaultValue(scope, u"CLSID\\" + copy.clsid_text + u"\\LocalServer32")) {
        return {BaseNameOf(*path), *path};
      }
      return {};
    case SharedPiece::AppIdKey:
      return {DefaultValue(scope, u"AppID\\" + copy.appid_text).value_or(u""), {}};
    case SharedPiece::BusFiles: {
      // The bus files are the machine's whichever scope the keys take.
      const std::u16string program = platform::Utf8ToUtf16(ActivationProgram(copy.clsid)).value_or(u"");
      return {BaseNameOf(program), program};
    }
  }
  return {};
}

bool Exists(const std::u16string& program) {
  const auto path = platform::Utf16ToUtf8(program);
  std::error_code error;
  return path && std::filesystem::exists(*path, error);
}

}  // namespace

bool IsOwnPiece(const ProgramCopy& copy, Scope scope, SharedPiece piece) {
  const std::u16string holder = NamedBy(copy, scope, piece).base_name;
  return holder.empty() || holder == copy.base_name;
}

std::u16string OtherHolder(const ProgramCopy& copy, Scope scope) {
  Named named[] = {NamedBy(copy, scope, SharedPiece::ClassKeys), NamedBy(copy, scope, SharedPiece::AppIdKey),
                   NamedBy(copy, scope, SharedPiece::BusFiles)};
  for (const Named& holder : named) {
    if (holder.base_name.empty() || holder.base_name == copy.base_name) continue;
    // A holder lives while a program of its name that a piece records exists;
    // one named only by its AppID is taken to live.
    bool recorded = false;
    std::u16string live;
    for (const Named& other : named) {
      if (other.base_name != holder.base_name || other.program.empty()) continue;
      recorded = true;
      if (live.empty() && Exists(other.program)) live = other.program;
    }
    if (!recorded) return holder.base_name;
    if (!live.empty()) return holder.base_name + u" (" + live + u")";
  }
  return {};
}

}  // namespace pw::hal::service
