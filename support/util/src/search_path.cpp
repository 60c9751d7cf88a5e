// The search-path set-up that a module runs when it is loaded.
#include "support/util/search_path.h"

#include <cstdlib>
#include <mutex>

#include "platform/dylib/search_path.h"

namespace pw::support {
namespace {

constexpr const char* kMakerFolder = "Lumora";

struct SearchFolder {
  std::mutex mutex;
  std::filesystem::path folder;  // empty until SetupCommonFilesPath ran
};

SearchFolder& Module() {
  static SearchFolder state;
  return state;
}

// $PW5150_ROOT/<test_folder> when the root is set, else empty.
std::filesystem::path UnderRoot(const char* test_folder) {
  if (const char* root = std::getenv("PW5150_ROOT"); root != nullptr && *root != '\0') {
    return std::filesystem::path(root) / test_folder;
  }
  return {};
}

std::filesystem::path WidthLibraryFolder() {
#if defined(__i386__)
  return "/usr/lib32";
#else
  return "/usr/lib";
#endif
}

std::filesystem::path CommonProgramFiles() {
  const auto folder = UnderRoot("common");
  return folder.empty() ? WidthLibraryFolder() : folder;
}

}  // namespace

std::filesystem::path CommonFilesFolder() {
  // Installed, the maker's folder is the stack's module folder itself, found
  // from where the stack was loaded: nothing outside the install prefix has to
  // point at it.
  if (UnderRoot("common").empty()) {
    if (const auto modules = dylib::StackModuleFolder(); !modules.empty()) return modules / "";
  }
  // operator/ puts exactly one separator between them, whether or not the
  // folder already ends in one.
  return CommonProgramFiles() / kMakerFolder / "";
}

std::filesystem::path WindowsFolder() {
  const auto folder = UnderRoot("windows");
  return folder.empty() ? std::filesystem::path("/etc/pw5150") : folder;
}

std::filesystem::path ProgramFilesFolder() {
  const auto folder = UnderRoot("programfiles");
  // What registration writes at run time belongs under /var/lib, not /opt.
  return folder.empty() ? std::filesystem::path("/var/lib/pw5150/programfiles") : folder;
}

std::filesystem::path SystemFolder() {
  const auto folder = UnderRoot("system");
  return folder.empty() ? WidthLibraryFolder() : folder;
}

std::filesystem::path UserAppDataFolder() {
  if (auto folder = UnderRoot("appdata"); !folder.empty()) return folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    return std::filesystem::path(config) / "pw5150";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr && *home == '/' ? home : "/") / ".config" / "pw5150";
}

bool SetupCommonFilesPath(const char* marker) {
  {
    SearchFolder& state = Module();
    std::lock_guard lock(state.mutex);
    state.folder = CommonFilesFolder();
  }
  return PrependToPath(marker);
}

bool PrependToPath(const char* marker) {
  if (marker == nullptr || *marker == '\0') return false;
  if (std::getenv(marker) != nullptr) return true;
  SearchFolder& state = Module();
  std::lock_guard lock(state.mutex);
  if (state.folder.empty()) return false;
  const auto before = dylib::SearchFolders();
  if (!dylib::PrependSearchFolder(state.folder)) return false;
  if (setenv(marker, "true", 1) != 0) {
    dylib::SetSearchFolders(before);
    return false;
  }
  return true;
}

}  // namespace pw::support
