// Library: dlopen by absolute path or from the search folders, dlsym by name, dlclose on destruction.
#include "platform/dylib/library.h"

#include <dlfcn.h>

#include <system_error>
#include <utility>

#include "platform/dylib/search_path.h"
#include "platform/win_error.h"

namespace pw::platform::dylib {

// The source is left with a null handle, so only one destructor calls dlclose; its error code
// resets to ERROR_SUCCESS.
Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)),
      win_error_(std::exchange(other.win_error_, win::ERROR_SUCCESS)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    // The library held here is closed first; otherwise it would stay loaded with no owner to close
    // it.
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
    win_error_ = std::exchange(other.win_error_, win::ERROR_SUCCESS);
  }
  return *this;
}

Library::~Library() { Close(); }

// Holds only the latest outcome; Symbol calls it with ERROR_SUCCESS to clear an earlier failure.
void Library::Fail(std::uint32_t win_error, std::string text) {
  win_error_ = win_error;
  error_ = std::move(text);
}

Library Library::Open(const std::filesystem::path& absolute_path) {
  Library library;
  // The refusal comes before any dlopen, so a relative or empty path never loads anything.
  if (absolute_path.empty() || !absolute_path.is_absolute()) {
    // dlopen would search LD_LIBRARY_PATH, the cache and the system folders for
    // a bare name, and the current folder for a relative one.
    library.Fail(win::ERROR_BAD_PATHNAME,
                 "refused to load \"" + absolute_path.string() + "\": not an absolute path");
    return library;
  }
  // Clears any stale message so that dlerror after a failed dlopen reports this call.
  dlerror();
  // RTLD_NOW resolves every symbol at load time, so unresolved dependencies fail here rather than
  // at a first call; RTLD_LOCAL keeps its symbols out of other libraries' lookups.
  void* handle = dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    std::error_code ec;
    // An existing file that will not load is ERROR_BAD_FORMAT and an absent one
    // ERROR_MOD_NOT_FOUND; an error from exists counts as absent.
    const bool exists = std::filesystem::exists(absolute_path, ec);
    library.Fail(exists ? win::ERROR_BAD_FORMAT : win::ERROR_MOD_NOT_FOUND,
                 reason != nullptr ? reason : "cannot load " + absolute_path.string());
    return library;
  }
  library.handle_ = handle;
  library.path_ = absolute_path;
  return library;
}

Library Library::OpenFromSearchPath(std::string_view file_name) {
  const std::filesystem::path name(file_name);
  // Only a bare name such as "libx.so" is searched; "sub/libx.so", "/abs/libx.so", "." and ".."
  // are refused.
  if (file_name.empty() || name.has_parent_path() || file_name.find('/') != std::string_view::npos ||
      name == "." || name == "..") {
    Library library;
    library.Fail(win::ERROR_BAD_PATHNAME,
                 "refused to load \"" + std::string(file_name) + "\": not a bare file name");
    return library;
  }
  std::vector<std::filesystem::path> folders = SearchFolders();
  // Installed programs need no variable to find the stack's own modules.
  if (std::filesystem::path modules = StackModuleFolder(); !modules.empty()) folders.push_back(std::move(modules));
  // Folders are tried in order and the first regular file found is opened; if that Open fails, no
  // later folder is tried.
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path candidate = folder / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return Open(candidate);
  }
  Library library;
  library.Fail(win::ERROR_MOD_NOT_FOUND,
               "\"" + std::string(file_name) + "\" is in none of the library search folders nor the stack's module folder");
  return library;
}

void* Library::Symbol(const char* name) {
  if (handle_ == nullptr) {
    Fail(win::ERROR_INVALID_HANDLE, "no library is loaded");
    return nullptr;
  }
  if (name == nullptr) {
    Fail(win::ERROR_PROC_NOT_FOUND, "no symbol name");
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  // Read at once, since any later dl call would overwrite the message.
  const char* reason = dlerror();
  if (address == nullptr) {
    Fail(win::ERROR_PROC_NOT_FOUND,
         reason != nullptr ? reason : std::string(name) + " not found in " + path_.string());
    return nullptr;
  }
  Fail(win::ERROR_SUCCESS, {});
  return address;
}

void Library::Close() noexcept {
  // A second call finds a null handle and only clears the path.
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

// Drops the handle without dlclose, so the library stays mapped for the rest of the process.
void Library::Leak() noexcept {
  handle_ = nullptr;
  path_.clear();
}

}  // namespace pw::platform::dylib
