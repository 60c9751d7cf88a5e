// Area folders under $PW5150_ROOT and the name-to-file-name mapping.
#include "platform/root.h"

#include <cstdlib>

namespace pw::platform {

namespace {

// Folder name of each area under the root; a value outside the four listed cases falls back to
// "data".
const char* AreaName(Area area) {
  switch (area) {
    case Area::Registry: return "registry";
    case Area::Objects: return "objects";
    case Area::Data: return "data";
    case Area::Logs: return "log";
  }
  return "data";
}

// Fixed location of each area when no root is set; an unlisted value falls back to
// "/var/lib/pw5150".
std::filesystem::path SystemFolder(Area area) {
  switch (area) {
    case Area::Registry: return "/var/lib/pw5150/registry";
    case Area::Objects: return "/run/pw5150";
    case Area::Data: return "/var/lib/pw5150/data";
    case Area::Logs: return "/var/log/pw5150";
  }
  return "/var/lib/pw5150";
}

}  // namespace

// The variable is read on every call, so a later change takes effect; root "/tmp/r" with
// Area::Logs gives "/tmp/r/log", while an unset or empty root uses the system folder.
std::filesystem::path AreaFolder(Area area) {
  const char* root = std::getenv("PW5150_ROOT");
  if (root != nullptr && root[0] != '\0') {
    return std::filesystem::path(root) / AreaName(area);
  }
  return SystemFolder(area);
}

std::filesystem::path EnsureAreaFolder(Area area) {
  std::filesystem::path folder = AreaFolder(area);
  // No error_code overload is used, so a folder that cannot be created throws
  // std::filesystem::filesystem_error.
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path RootedSystemPath(std::string_view system_path) {
  const char* root = std::getenv("PW5150_ROOT");
  if (root != nullptr && root[0] != '\0') {
    // relative_path drops the leading "/": "/etc/pw.conf" under root "/tmp/r" becomes
    // "/tmp/r/etc/pw.conf", whereas joining the absolute path would replace the root entirely.
    return std::filesystem::path(root) / std::filesystem::path(system_path).relative_path();
  }
  return std::filesystem::path(system_path);
}

std::string EncodeNameComponent(std::string_view utf8_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8_name.size());
  for (char c : utf8_name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
    if (plain) {
      out.push_back(c);
    } else {
      // Every other byte, including each byte of a multi-byte UTF-8 character, becomes three
      // characters: a space (0x20) gives "%20".
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
    // Checked after every byte, so a name whose encoding passes kMaxEncodedName yields an empty
    // string, never a shortened one.
    if (out.size() > kMaxEncodedName) return {};
  }
  return out;
}

}  // namespace pw::platform
