// The driver's INI files: advui.ini and erstring.ini in the driver folder, setscan.ini in the Windows or the user's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pw::isis {

// A Windows-style folder below a known folder ("\VEVEVEZ\SCANDRV") as a path.
std::filesystem::path BelowFolder(const std::filesystem::path& base, std::string_view backslashed);

// advui.ini [LanguageSection] (the state's AdvUiPath and section).
std::string AdvUiString(std::string_view key, std::string_view fallback, std::uint32_t size);
std::uint32_t AdvUiInt(std::string_view key, std::int32_t fallback);
// advui.ini [Data].
std::uint32_t AdvUiDataInt(std::string_view key, std::int32_t fallback);

// Any section of any file, with the buffer size the driver reads it with.
std::string IniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view fallback, std::uint32_t size);
std::uint32_t IniInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     std::int32_t fallback);
// Writes a key; a failure is written to the trace.
void WriteIni(const std::filesystem::path& file, std::string_view section, std::string_view key,
              std::string_view value);

// The Windows folder's setscan.ini.
std::filesystem::path WindowsSetscanIni();
// 0 with the Windows folder's file when it exists, else 1 with the user's
// "ISIS Drivers/setscan.ini" in the application-data folder.
std::int32_t LocateSetscanIni(std::filesystem::path& path);

}  // namespace pw::isis
