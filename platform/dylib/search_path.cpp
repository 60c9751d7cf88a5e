// The library search folders, kept in the process environment so that every module shares them.
#include "platform/dylib/search_path.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace pw::platform::dylib {

namespace {

std::vector<std::filesystem::path> ReadAll() {
  std::vector<std::filesystem::path> folders;
  const char* value = std::getenv(kSearchPathVariable);
  if (value == nullptr) return folders;
  std::string_view rest(value);
  while (!rest.empty()) {
    const std::size_t end = rest.find(':');
    const std::string_view item = rest.substr(0, end);
    if (!item.empty()) folders.emplace_back(item);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return folders;
}

bool Acceptable(const std::filesystem::path& folder) {
  return folder.is_absolute() && folder.native().find(':') == std::string::npos;
}

bool WriteAll(const std::vector<std::filesystem::path>& folders) {
  std::string value;
  for (const std::filesystem::path& folder : folders) {
    if (!value.empty()) value.push_back(':');
    value += folder.native();
  }
  return setenv(kSearchPathVariable, value.c_str(), 1) == 0;
}

// "/a/./b/" and "/a/b" name one folder.
std::filesystem::path NormalForm(const std::filesystem::path& folder) {
  std::filesystem::path normal = folder.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// The list without `folder`.
std::vector<std::filesystem::path> Without(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> kept;
  const std::filesystem::path normal = NormalForm(folder);
  for (std::filesystem::path& item : ReadAll()) {
    if (NormalForm(item) != normal) kept.push_back(std::move(item));
  }
  return kept;
}

}  // namespace

std::vector<std::filesystem::path> SearchFolders() {
  std::vector<std::filesystem::path> folders;
  for (std::filesystem::path& folder : ReadAll()) {
    // Whoever set the variable by hand may have put a relative entry in it.
    if (folder.is_absolute()) folders.push_back(std::move(folder));
  }
  return folders;
}

std::filesystem::path StackModuleFolder() {
  // This file is compiled into the shared platform library: the loader names
  // the file that holds this very function.
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&StackModuleFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::filesystem::path library(info.dli_fname);
  return library.is_absolute() ? library.parent_path() : std::filesystem::path();
}

bool PrependSearchFolder(const std::filesystem::path& folder) {
  if (!Acceptable(folder)) return false;
  std::vector<std::filesystem::path> folders = Without(folder);
  folders.insert(folders.begin(), NormalForm(folder));
  return WriteAll(folders);
}

bool AppendSearchFolder(const std::filesystem::path& folder) {
  if (!Acceptable(folder)) return false;
  std::vector<std::filesystem::path> folders = Without(folder);
  folders.push_back(NormalForm(folder));
  return WriteAll(folders);
}

bool SetSearchFolders(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::filesystem::path> normal;
  for (const std::filesystem::path& folder : folders) {
    if (!Acceptable(folder)) return false;
    normal.push_back(NormalForm(folder));
  }
  return WriteAll(normal);
}

}  // namespace pw::platform::dylib
