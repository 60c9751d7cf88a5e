// libPW5150.so as its callers load it: exports found by name, called with their declared convention.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "export_names.h"
#include "life_cycle/attach_count.h"
#include "platform/export.h"
#include "platform/unique_fd.h"
#include "pw5150/pw5150.h"
#include "testing/child_process.h"

namespace {

using namespace std::chrono_literals;

// Every export of the engine, by family.
#define PW5150_EXPORT_NAME(name) #name,
constexpr const char* kExports[] = {PW5150_EXPORT_NAMES(PW5150_EXPORT_NAME)};
#undef PW5150_EXPORT_NAME
static_assert(std::size(kExports) == 106);

// The exports that exist from the first engine build on: life cycle, device list, status and ability.
constexpr const char* kRequired[] = {
    "InitializeDriver", "InitializeScanner", "TerminateDriver", "ResetScanner", "ShowInfo", "ShowSupportDevices",
    "GetDeviceList", "DestroyDeviceList", "SelectDevice", "GetScannerStatus", "GetScannerStatusEx",
    "GetLastStatusCode", "GetScannerAbility", "GetLogicalScannerAbility", "GetScannerAbilityEx",
    "GetLogicalScannerAbilityEx",
};

class Library {
 public:
  Library() : handle_(dlopen(PW5150_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool loaded() const { return handle_ != nullptr; }
  void* Find(const char* name) const { return dlsym(handle_, name); }
  template <typename Fn>
  Fn Bind(const char* name) const {
    return reinterpret_cast<Fn>(Find(name));
  }

 private:
  void* handle_;
};

TEST(EngineLibrary, ExportsAreFoundByName) {
  Library library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  for (const char* name : kRequired) EXPECT_NE(library.Find(name), nullptr) << name;
  std::vector<std::string> found;
  for (const char* name : kExports) {
    if (library.Find(name)) found.emplace_back(name);
  }
  std::printf("%zu of %zu exports present\n", found.size(), std::size(kExports));
  // Internals stay inside: neither the life cycle's helpers nor C++ names are reachable.
  for (const char* name : {"LoadScannerData", "FindScanner", "StatusForError", "DllMain",
                           "_ZN2pw6engine15LoadScannerDataEv"}) {
    EXPECT_EQ(library.Find(name), nullptr) << name;
  }
}

// Called through the types callers bind them with: in the 32-bit build a
// convention mismatch would unbalance the stack over many calls.
TEST(EngineLibrary, StatusExportsKeepTheirConvention) {
  Library library;
  ASSERT_TRUE(library.loaded()) << dlerror();
  using Simple = int(PW_STDCALL*)();
  auto initialize = library.Bind<Simple>("InitializeDriver");
  auto terminate = library.Bind<Simple>("TerminateDriver");
  auto status = library.Bind<pw5150::GetScannerStatusFn>("GetScannerStatus");
  auto status_ex = library.Bind<pw5150::GetScannerStatusExFn>("GetScannerStatusEx");
  auto last_code = library.Bind<pw5150::GetLastStatusCodeFn>("GetLastStatusCode");
  auto ability = library.Bind<pw5150::GetLogicalScannerAbilityExFn>("GetLogicalScannerAbilityEx");
  ASSERT_TRUE(initialize && terminate && status && status_ex && last_code && ability);
  ASSERT_EQ(initialize(), 1);
  for (int i = 0; i < 1000; ++i) {
    std::uint8_t s = 0xEE;
    std::uint32_t e = 0xEE;
    std::int32_t code = -1;
    ASSERT_EQ(status(nullptr, nullptr, nullptr, &s), 1);
    ASSERT_EQ(status_ex(nullptr, nullptr, nullptr, &e), 1);
    ASSERT_EQ(last_code(0, &code), 1);
    ASSERT_EQ(s, 0);
    ASSERT_EQ(e, 0u);
    ASSERT_EQ(code, 0);
  }
  // No scanner is open: the ability export fails with 155/2004.
  pw5150::ScannerAbilityEx record;
  EXPECT_EQ(ability(&record, 0), 0);
  std::uint32_t error = 0;
  status_ex(nullptr, nullptr, nullptr, &error);
  EXPECT_EQ(error, 2004u);
  EXPECT_EQ(terminate(), 1);
}

TEST(EngineLibrary, AttachCountFollowsLoadingProcesses) {
  EXPECT_EQ(pw::engine::AttachCount(), 0);
  int attached[2], done[2];
  ASSERT_EQ(pipe(attached), 0);
  ASSERT_EQ(pipe(done), 0);
  pw::platform::UniqueFd attached_read(attached[0]), attached_write(attached[1]);
  pw::platform::UniqueFd done_read(done[0]), done_write(done[1]);
  // Another process loads the library first.
  auto child = pw::testing::ChildProcess::Fork([&] {
    void* own = dlopen(PW5150_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!own) return 10;
    char c = 'x';
    if (write(attached_write.get(), &c, 1) != 1 || read(done_read.get(), &c, 1) != 1) return 11;
    dlclose(own);
    return 0;
  });
  char c = 0;
  ASSERT_EQ(read(attached_read.get(), &c, 1), 1);
  EXPECT_EQ(pw::engine::AttachCount(), 1);
  {
    Library library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    EXPECT_EQ(pw::engine::AttachCount(), 2);
    {
      Library again;  // a second load in one process runs the entry once
      EXPECT_EQ(pw::engine::AttachCount(), 2);
    }
    ASSERT_EQ(write(done_write.get(), &c, 1), 1);
    EXPECT_EQ(child.Wait(60s), 0);
    EXPECT_EQ(pw::engine::AttachCount(), 1);
  }
  EXPECT_EQ(pw::engine::AttachCount(), 0);
}

}  // namespace
