// Loading by absolute path only, binding exports, unloading, and the errors of each step.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "platform/dylib/library.h"
#include "platform/dylib/module.h"
#include "platform/dylib/search_path.h"
#include "platform/win_error.h"

namespace pw::platform::dylib {
namespace {

const std::filesystem::path kModule = PW_DYLIB_TEST_MODULE;

// RTLD_NOLOAD only finds a library that is already mapped and never loads one; the reference it
// adds is released at once, so the check leaves the count unchanged.
bool IsMapped(const std::filesystem::path& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(Library, LoadsBindsAndUnloads) {
  {
    Library library = Library::Open(kModule);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    EXPECT_EQ(library.Path(), kModule);
    auto add = library.Function<int (*)(int, int)>("PwDylibTestAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(library.WinError(), win::ERROR_SUCCESS);

    EXPECT_EQ(library.Symbol("NoSuchExport"), nullptr);
    EXPECT_EQ(library.WinError(), win::ERROR_PROC_NOT_FOUND);
    EXPECT_NE(library.Error().find("NoSuchExport"), std::string::npos);

    // The source keeps no handle after the move, yet the module stays mapped because `moved` now
    // owns it.
    Library moved = std::move(library);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(IsMapped(kModule));
  }
  // Leaving the scope destroys `moved`, whose dlclose unmaps the module, provided nothing else in
  // the process holds it.
  EXPECT_FALSE(IsMapped(kModule));
}

TEST(Library, RefusesRelativePathsEvenWhenTheFileIsInTheCurrentFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // From the module's own folder these relative names would resolve for dlopen, so a successful
  // load would show that the absolute-path check had been bypassed.
  std::filesystem::current_path(kModule.parent_path());
  for (const std::filesystem::path& relative :
       {kModule.filename(), std::filesystem::path(".") / kModule.filename(), std::filesystem::path()}) {
    SCOPED_TRACE(relative.string());
    Library library = Library::Open(relative);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.WinError(), win::ERROR_BAD_PATHNAME);
    EXPECT_FALSE(library.Error().empty());
  }
  EXPECT_FALSE(IsMapped(kModule));
  // Restores the working folder, since later tests run in the same process.
  std::filesystem::current_path(previous);
}

TEST(Library, ReportsMissingAndBrokenFiles) {
  Library missing = Library::Open("/nonexistent/folder/libnothing.so");
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.WinError(), win::ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(missing.Error().empty());

  // The runner must set PW5150_ROOT to a writable folder, which holds the junk file.
  const char* root = std::getenv("PW5150_ROOT");
  ASSERT_NE(root, nullptr);
  const std::filesystem::path junk = std::filesystem::path(root) / "libjunk.so";
  // The file exists but is not a library, so the error is ERROR_BAD_FORMAT rather than
  // ERROR_MOD_NOT_FOUND.
  std::ofstream(junk) << "not a shared library";
  Library broken = Library::Open(junk);
  EXPECT_FALSE(broken.IsLoaded());
  EXPECT_EQ(broken.WinError(), win::ERROR_BAD_FORMAT);

  // The failed library holds no handle, so Symbol answers ERROR_INVALID_HANDLE before calling
  // dlsym.
  EXPECT_EQ(broken.Symbol("PwDylibTestAdd"), nullptr);
  EXPECT_EQ(broken.WinError(), win::ERROR_INVALID_HANDLE);
}

TEST(Library, FindsBareNamesOnlyInTheSearchFolders) {
  const std::string name = kModule.filename().string();
  const char* root = std::getenv("PW5150_ROOT");
  ASSERT_NE(root, nullptr);

  // Not in the list yet: not found, current folder or not.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(kModule.parent_path());
  // Even though the file sits in the current folder, the bare name is not found there, because the
  // current folder is not one of the searched places.
  EXPECT_EQ(Library::OpenFromSearchPath(name).WinError(), win::ERROR_MOD_NOT_FOUND);
  std::filesystem::current_path(previous);

  // The first folder that holds the file wins.
  ASSERT_TRUE(SetSearchFolders({std::filesystem::path(root), kModule.parent_path()}));
  Library found = Library::OpenFromSearchPath(name);
  ASSERT_TRUE(found.IsLoaded()) << found.Error();
  EXPECT_EQ(found.Path(), kModule.parent_path() / name);

  // Each shape is refused before any folder is searched.
  for (const char* bad : {"sub/libx.so", "/abs/libx.so", "..", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Library::OpenFromSearchPath(bad).WinError(), win::ERROR_BAD_PATHNAME);
  }
}

// An installed program sets no search folders: the stack's own modules lie
// beside the platform library, and a bare name is found there last.
TEST(Library, FindsTheStacksModulesBesideThePlatformLibraryWithoutSearchFolders) {
  // With the list empty, only StackModuleFolder is left to search.
  ASSERT_TRUE(SetSearchFolders({}));
  const std::filesystem::path modules = StackModuleFolder();
  ASSERT_TRUE(std::filesystem::is_regular_file(modules / "libpw5150platform.so")) << modules;
  Library found = Library::OpenFromSearchPath("libpw5150platform.so");
  ASSERT_TRUE(found.IsLoaded()) << found.Error();
  EXPECT_EQ(found.Path(), modules / "libpw5150platform.so");
  const Library missing = Library::OpenFromSearchPath("libPW5150Nowhere.so");
  EXPECT_EQ(missing.WinError(), win::ERROR_MOD_NOT_FOUND);
  // The message mentions the module folder, so a failure says where the search looked last.
  EXPECT_NE(missing.Error().find("module folder"), std::string::npos) << missing.Error();
}

TEST(SearchFolders, PrependAppendAndRefusals) {
  ASSERT_TRUE(SetSearchFolders({}));
  EXPECT_TRUE(SearchFolders().empty());
  EXPECT_TRUE(AppendSearchFolder("/opt/b"));
  EXPECT_TRUE(PrependSearchFolder("/opt/a"));
  EXPECT_TRUE(AppendSearchFolder("/opt/c"));
  // Moving, not doubling.
  EXPECT_TRUE(PrependSearchFolder("/opt/./c/"));
  // Traced: append b gives [b], prepend a gives [a, b], append c gives [a, b, c], and prepending c
  // moves it to give [c, a, b].
  EXPECT_EQ(SearchFolders(), (std::vector<std::filesystem::path>{"/opt/c", "/opt/a", "/opt/b"}));

  EXPECT_FALSE(PrependSearchFolder("relative/folder"));
  EXPECT_FALSE(AppendSearchFolder("/opt/with:colon"));
  EXPECT_FALSE(SetSearchFolders({"/ok", "not/ok"}));
  // Refused calls leave the list as it was; SetSearchFolders rejects the whole list when any entry
  // fails, so the valid "/ok" is not written either.
  EXPECT_EQ(SearchFolders().size(), 3u);

  // Shared through the environment, so every module of the process sees it;
  // relative entries put there by hand are skipped.
  setenv(kSearchPathVariable, "/x:relative:/y", 1);
  // The relative middle entry is skipped while the order of the others is kept.
  EXPECT_EQ(SearchFolders(), (std::vector<std::filesystem::path>{"/x", "/y"}));
}

TEST(Module, EachModuleKnowsItsOwnFile) {
  Library library = Library::Open(kModule);
  ASSERT_TRUE(library.IsLoaded()) << library.Error();
  auto own_path = library.Function<const char* (*)()>("PwDylibTestOwnPath");
  ASSERT_NE(own_path, nullptr);
  // The library's own copy of CurrentModule names the library's file, not the test program.
  EXPECT_EQ(std::filesystem::path(own_path()), kModule);

  // The export's address lies inside the library, so dladdr attributes it to that file.
  std::optional<ModuleInfo> holder = ModuleContaining(reinterpret_cast<const void*>(own_path));
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->path, kModule);

  // This test program's copy of the layer names the program itself.
  const std::filesystem::path program = ExecutablePath();
  EXPECT_TRUE(program.is_absolute());
  EXPECT_EQ(program.filename(), "platform_dylib_tests");  // not the emulator's file
  // Here the anchor lies in the test program, whose path the loader may give relative or empty, so
  // it comes from /proc/self/exe.
  EXPECT_EQ(CurrentModule().path, program);
  // A null address gives nullopt without calling dladdr.
  EXPECT_FALSE(ModuleContaining(nullptr).has_value());
}

}  // namespace
}  // namespace pw::platform::dylib
