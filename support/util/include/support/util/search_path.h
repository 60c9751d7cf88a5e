// The search-path set-up that a module runs when it is loaded.
#pragma once

#include <filesystem>

namespace pw::support {

// The maker's common-files folder: "Lumora" under the common program-files
// folder $PW5150_ROOT/common when PW5150_ROOT is set, else the stack's module
// folder (dylib::StackModuleFolder: <prefix>/lib/pw5150 installed, or
// lib32/pw5150 for the 32-bit build), or /usr/lib/Lumora when that is unknown. Libraries are found through the library
// search folders of the dylib layer, not through PATH, which the loader ignores:
// this folder is put first in that list.
std::filesystem::path CommonFilesFolder();

// The other known folders, under $PW5150_ROOT when it is set (as the common
// program-files folder is), else in their installed places:
// the Windows folder ($PW5150_ROOT/windows, else /etc/pw5150), the system folder
// where this width's libraries live ($PW5150_ROOT/system, else /usr/lib or
// /usr/lib32 in the 32-bit build) and the user's application-data folder
// ($PW5150_ROOT/appdata, else $XDG_CONFIG_HOME/pw5150 or ~/.config/pw5150).
// None of them is created.
std::filesystem::path WindowsFolder();
std::filesystem::path SystemFolder();
std::filesystem::path UserAppDataFolder();
// The "Program Files" folder beside the common-files folder: $PW5150_ROOT/programfiles
// when PW5150_ROOT is set, else /var/lib/pw5150/programfiles; one for both widths. Not created.
std::filesystem::path ProgramFilesFolder();

// Determines the folder above, remembers it for PrependToPath and calls it.
bool SetupCommonFilesPath(const char* marker);

// Puts the remembered folder first in the library search folders once per
// process: when the environment variable `marker` exists (any value) nothing
// changes and the answer is true; else the folder is put first and `marker` set
// to "true". False when no folder was determined, the folder was refused or the
// environment cannot be set (the list then stays as it was). The list and the
// marker live in the environment, so every module of the process and its child
// processes see them, as Path and the marker are seen on Windows.
bool PrependToPath(const char* marker);

}  // namespace pw::support
