// The driver's INI files.
#include "settings/ini_files.h"

#include <vector>

#include "platform/profile/private_profile.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"
#include "support/util/search_path.h"

namespace pw::isis {

// Each backslash-separated part is appended in turn; empty parts, ".", ".." and parts with a slash
// are skipped, so "a\..\b" gives base/a/b. The loop runs to size inclusive so the text after the
// last backslash is used.
std::filesystem::path BelowFolder(const std::filesystem::path& base, std::string_view backslashed) {
  std::filesystem::path path = base;
  std::size_t start = 0;
  while (start <= backslashed.size()) {
    const std::size_t end = std::min(backslashed.find('\\', start), backslashed.size());
    const std::string_view part = backslashed.substr(start, end - start);
    // Only plain names: the text comes from a resource, but never leaves the base.
    if (!part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos) path /= part;
    start = end + 1;
  }
  return path;
}

std::string IniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view fallback, std::uint32_t size) {
  // A size of 0 still gets a one-byte zero-filled buffer, so data() never points at empty storage
  // and the result is cut at its first NUL.
  std::vector<char> buffer(size == 0 ? 1 : size, '\0');
  platform::profile::GetPrivateProfileString(section, key, fallback, buffer.data(),
                                             static_cast<std::uint32_t>(buffer.size()), file);
  return buffer.data();
}

std::uint32_t IniInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     std::int32_t fallback) {
  return platform::profile::GetPrivateProfileInt(section, key, fallback, file);
}

void WriteIni(const std::filesystem::path& file, std::string_view section, std::string_view key,
              std::string_view value) {
  if (!platform::profile::WritePrivateProfileString(section, key, value, file)) {
    TraceText(1, "Err", 0, "WritePrivateProfileString failed", file.c_str());
  }
}

std::string AdvUiString(std::string_view key, std::string_view fallback, std::uint32_t size) {
  // AdvUi reads use the advui path from the current settings and its language section;
  // AdvUiDataInt below reads the "Data" section instead.
  const ScanSettings& settings = State().Settings;
  return IniString(settings.AdvUiPath, settings.LanguageSection, key, fallback, size);
}

std::uint32_t AdvUiInt(std::string_view key, std::int32_t fallback) {
  const ScanSettings& settings = State().Settings;
  return IniInt(settings.AdvUiPath, settings.LanguageSection, key, fallback);
}

std::uint32_t AdvUiDataInt(std::string_view key, std::int32_t fallback) {
  return IniInt(State().Settings.AdvUiPath, "Data", key, fallback);
}

std::filesystem::path WindowsSetscanIni() { return support::WindowsFolder() / "setscan.ini"; }

// 0 when setscan.ini is in the Windows folder; otherwise the path is set to the user's app-data
// copy and 1 is returned without checking that it exists. A failing exists() counts as absent.
std::int32_t LocateSetscanIni(std::filesystem::path& path) {
  path = WindowsSetscanIni();
  std::error_code error;
  if (std::filesystem::exists(path, error)) return 0;
  path = support::UserAppDataFolder() / "ISIS Drivers" / "setscan.ini";
  return 1;
}

}  // namespace pw::isis
