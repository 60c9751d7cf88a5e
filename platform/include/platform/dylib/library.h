// Library: one loaded shared library, by absolute path or by file name from the search folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include "platform/layer_namespaces.h"

namespace pw::platform::dylib {

// Loads with every symbol bound at once and nothing exported to later loads
// (RTLD_NOW | RTLD_LOCAL); unloads when destroyed. Move-only. A failure leaves
// the object unloaded with the reason in Error() and WinError().
class Library {
 public:
  Library() noexcept = default;
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  // Loads the library at an absolute path. A relative path is refused without
  // touching the file system (ERROR_BAD_PATHNAME); nothing is looked up in the
  // current folder or the loader's own search path.
  static Library Open(const std::filesystem::path& absolute_path);
  // Loads `file_name` (a bare name, no folder part) from the first search folder
  // (search_path.h) that holds such a file, else from the stack's module folder
  // (StackModuleFolder); ERROR_MOD_NOT_FOUND when none does,
  // ERROR_BAD_PATHNAME for a name with a folder part.
  static Library OpenFromSearchPath(std::string_view file_name);

  bool IsLoaded() const noexcept { return handle_ != nullptr; }
  explicit operator bool() const noexcept { return IsLoaded(); }
  // The path it was loaded from (empty when not loaded).
  const std::filesystem::path& Path() const noexcept { return path_; }

  // The address of an exported symbol; null (with Error() and WinError() set to
  // ERROR_PROC_NOT_FOUND) when the library does not export it or is not loaded.
  void* Symbol(const char* name);
  // The same as a function pointer type: Function<int (*)(int)>("Name").
  template <typename FunctionPointer>
  FunctionPointer Function(const char* name) {
    return reinterpret_cast<FunctionPointer>(Symbol(name));
  }

  // The last failure of this object: the loader's text, and the Windows error
  // code callers test (ERROR_SUCCESS when the last step succeeded).
  const std::string& Error() const noexcept { return error_; }
  std::uint32_t WinError() const noexcept { return win_error_; }

  // Unloads now (nothing when not loaded).
  void Close() noexcept;
  // Forgets the handle without unloading: for libraries that must stay until
  // the process ends (objects of theirs may outlive any owner).
  void Leak() noexcept;

 private:
  void Fail(std::uint32_t win_error, std::string text);

  void* handle_ = nullptr;
  std::filesystem::path path_;
  std::string error_;
  std::uint32_t win_error_ = 0;
};

}  // namespace pw::platform::dylib
