// Names: namespaces, create-or-open, open-only, hostile names, file rights and lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/root.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/win_error.h"
#include "testing/child_process.h"
#include "testing/login_seat.h"

namespace pw::platform::sync {
namespace {

namespace fs = std::filesystem;
using pw::testing::ChildProcess;
using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;

// Every regular file under the objects area, relative to it.
std::vector<std::string> ObjectFiles() {
  std::vector<std::string> files;
  const fs::path area = AreaFolder(Area::Objects);
  if (!fs::exists(area)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(area)) {
    if (entry.is_regular_file()) {
      files.push_back(fs::relative(entry.path(), area).string());
    }
  }
  return files;
}

TEST(NamingTest, CreateOpenAndNotFound) {
  EXPECT_FALSE(NamedEvent::Open("Global\\x").IsValid());
  EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);

  NamedEvent created = NamedEvent::Create("Global\\x", EventOptions{ResetMode::Manual, false});
  EXPECT_EQ(LastError(), win::ERROR_SUCCESS);
  NamedEvent again = NamedEvent::Create("Global\\x", EventOptions{ResetMode::Manual, true});
  EXPECT_EQ(LastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(again.Wait(0), WAIT_TIMEOUT);  // the existing object's state, not the new options
  NamedEvent opened = NamedEvent::Open("Global\\x");
  EXPECT_EQ(LastError(), win::ERROR_SUCCESS);
  ASSERT_TRUE(created.Set());
  EXPECT_EQ(opened.Wait(0), WAIT_OBJECT_0);

  // Events and semaphores share the namespace.
  EXPECT_FALSE(NamedSemaphore::Create("Global\\x", SemaphoreOptions{1, 1}).IsValid());
  EXPECT_EQ(LastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_FALSE(NamedSemaphore::Open("Global\\x").IsValid());
  EXPECT_EQ(LastError(), win::ERROR_INVALID_HANDLE);
}

TEST(NamingTest, NamespacesAndCase) {
  NamedEvent global = NamedEvent::Create("Global\\n", EventOptions{ResetMode::Manual, true});
  NamedEvent local = NamedEvent::Create("Local\\n", EventOptions{ResetMode::Manual, false});
  EXPECT_EQ(LastError(), win::ERROR_SUCCESS);  // another object than the global one
  NamedEvent plain = NamedEvent::Open("n");       // "Local\" and no prefix are one namespace
  ASSERT_TRUE(plain.IsValid());
  EXPECT_EQ(plain.Wait(0), WAIT_TIMEOUT);
  EXPECT_FALSE(NamedEvent::Open("Global\\N").IsValid());  // case-sensitive
  EXPECT_FALSE(NamedEvent::Open(u"Global\\N").IsValid());
  NamedEvent wide = NamedEvent::Open(u"Global\\n");  // UTF-16 and UTF-8 names meet
  ASSERT_TRUE(wide.IsValid());
  EXPECT_EQ(wide.Wait(0), WAIT_OBJECT_0);
}

TEST(NamingTest, HostileNamesStayInsideOrAreRefused) {
  const std::string long_name(300, 'a');
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"Global\\..", true},       {"Global\\.", true},           {"..", true},
      {"Global\\a/b", true},      {"Global\\../../etc/x", true}, {"Global\\a\\b", true},
      {"/tmp/x", true},           {"Global\\%2E%2E", true},      {"Global\\x.obj", true},
      {"Global\\" + long_name, false}, {"Global\\", false},      {"Local\\", false},
  };
  std::vector<NamedEvent> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedEvent event = NamedEvent::Create(c.name, EventOptions{});
    EXPECT_EQ(event.IsValid(), c.valid);
    EXPECT_EQ(LastError(), c.valid ? win::ERROR_SUCCESS : win::ERROR_INVALID_NAME);
    if (event.IsValid()) kept.push_back(std::move(event));
  }
  // Each valid name its own object, and every file directly in a namespace folder.
  const auto files = ObjectFiles();
  EXPECT_EQ(files.size(), kept.size());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(fs::path(file).parent_path().parent_path(), fs::path());
  }
  EXPECT_FALSE(fs::exists(fs::path(AreaFolder(Area::Objects)).parent_path() / "etc"));

  const char16_t unpaired[] = {u'G', 0xD800, u'x', 0};
  EXPECT_FALSE(NamedEvent::Create(std::u16string_view(unpaired), EventOptions{}).IsValid());
  EXPECT_EQ(LastError(), win::ERROR_INVALID_NAME);
  EXPECT_FALSE(NamedEvent::Open("").IsValid());
  EXPECT_EQ(LastError(), win::ERROR_INVALID_NAME);
}

TEST(NamingTest, FileModesFollowSignalRightsWhateverTheUmask) {
  const mode_t old = ::umask(077);
  NamedEvent everyone = NamedEvent::Create("Global\\everyone", EventOptions{});
  EventOptions owner_only;
  owner_only.rights = SignalRights::OwnerOnly;
  NamedEvent owner = NamedEvent::Create("Global\\owner", owner_only);
  NamedSemaphore lock = NamedSemaphore::Create("Global\\lock", SemaphoreOptions{1, 1});
  NamedEvent mine = NamedEvent::Create("Local\\mine", EventOptions{});
  ::umask(old);
  const fs::path area = AreaFolder(Area::Objects);
  const auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  // Root's (or, in an objects area of its own, its account's) and written by it alone.
  EXPECT_EQ(mode(area / "global"), 0755u);
  EXPECT_EQ(mode(area / "global" / "everyone.obj"), 0666u);
  EXPECT_EQ(mode(area / "global" / "owner.obj"), 0644u);
  // The device's lock: every account may take and give it back, through files
  // only its maker writes (the kernel's lock on the token is the lock).
  EXPECT_EQ(mode(area / "global" / "lock.obj"), 0644u);
  EXPECT_EQ(mode(area / "global" / "lock.tok"), 0644u);
  EXPECT_EQ(mode(area / ("user-" + std::to_string(::geteuid()))), 0700u);
}

TEST(NamingTest, ObjectIsGoneWithItsLastHandle) {
  {
    NamedEvent first = NamedEvent::Create("Global\\short", EventOptions{ResetMode::Manual, true});
    {
      NamedEvent second = NamedEvent::Open("Global\\short");
      ASSERT_TRUE(second.IsValid());
    }
    EXPECT_TRUE(NamedEvent::Open("Global\\short").IsValid());  // the first still holds it
    NamedSemaphore lock = NamedSemaphore::Create("Global\\shortlock", SemaphoreOptions{0, 1});
  }
  EXPECT_FALSE(NamedEvent::Open("Global\\short").IsValid());
  EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(ObjectFiles().empty());
  // Made again, it starts from its new options.
  NamedEvent fresh = NamedEvent::Create("Global\\short", EventOptions{ResetMode::Manual, false});
  EXPECT_EQ(LastError(), win::ERROR_SUCCESS);
  EXPECT_EQ(fresh.Wait(0), WAIT_TIMEOUT);
}

TEST(NamingTest, AnotherAccountWaitsOnOwnerOnlyObjectsAndSignalsEveryoneObjects) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  EventOptions owner_only{ResetMode::Manual, false};
  owner_only.rights = SignalRights::OwnerOnly;
  NamedEvent online = NamedEvent::Create("Global\\online", owner_only);
  owner_only.reset = ResetMode::Auto;
  owner_only.initially_set = true;
  NamedEvent automatic = NamedEvent::Create("Global\\auto", owner_only);
  NamedEvent shared = NamedEvent::Create("Global\\shared", EventOptions{});
  // As /run/pw5150 would be: every account may enter.
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(AreaFolder(Area::Objects).parent_path(), open_to_all);
  fs::permissions(AreaFolder(Area::Objects), open_to_all);

  ChildProcess other = ChildProcess::Fork([]() -> int {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
    NamedEvent reader = NamedEvent::Open("Global\\online", Access::Synchronize);
    if (!reader.IsValid()) return 11;
    if (NamedEvent::Open("Global\\online", Access::All).IsValid() || LastError() != win::ERROR_ACCESS_DENIED) return 12;
    if (NamedEvent::Create("Global\\online", EventOptions{}).IsValid()) return 13;
    // Waiting on a read-only mapping still sleeps until the owner sets it.
    if (reader.Wait(60000) != WAIT_OBJECT_0) return 14;
    NamedEvent auto_reader = NamedEvent::Open("Global\\auto", Access::Synchronize);
    if (auto_reader.Wait(0) != win::WAIT_FAILED || LastError() != win::ERROR_ACCESS_DENIED) return 15;
    NamedEvent writer = NamedEvent::Open("Global\\shared", Access::All);
    if (!writer.IsValid() || !writer.Set()) return 16;
    return 0;
  });
  ASSERT_TRUE(online.Set());
  EXPECT_EQ(other.Wait(std::chrono::milliseconds(60000)), 0);
  EXPECT_EQ(automatic.Wait(0), WAIT_OBJECT_0);  // the refused wait took nothing
  EXPECT_EQ(shared.Wait(0), WAIT_OBJECT_0);
}

// Another account once made objects in the shared folder first, and removed or
// took over those nobody held: root's locks went from under root's scans. In
// root's folder it opens what root made and makes, replaces and removes nothing.
TEST(NamingTest, AnotherAccountOnlyOpensRootsSharedObjects) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  SemaphoreOptions kept_lock{1, 1};
  kept_lock.kept = true;
  // Made kept, as the set-up makes them, and closed: nobody holds them now.
  ASSERT_TRUE(NamedSemaphore::Create("Global\\kept", kept_lock).IsValid());
  {
    NamedSemaphore dead = NamedSemaphore::Create("Global\\dead", SemaphoreOptions{1, 1});
    ASSERT_TRUE(dead.IsValid());
  }
  fs::permissions(AreaFolder(Area::Objects).parent_path(), open_to_all);
  // As installed (/run/pw5150): every account makes its own namespace there.
  fs::permissions(AreaFolder(Area::Objects), fs::perms::all | fs::perms::sticky_bit);
  const fs::path global = fs::path(AreaFolder(Area::Objects)) / "global";
  const auto listing = [&global] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(global)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  ASSERT_EQ(before, (std::vector<std::string>{"kept.obj", "kept.tok"}));

  // Logged in: its own namespace lives in its runtime folder.
  ASSERT_NO_THROW(pw::testing::MakeRuntimeFolder(65534));
  ChildProcess other = ChildProcess::Fork([]() -> int {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
    {
      NamedSemaphore lock = NamedSemaphore::Create("Global\\kept", SemaphoreOptions{1, 1});
      if (!lock.IsValid() || LastError() != win::ERROR_ALREADY_EXISTS) return 11;
      if (lock.Wait(0) != WAIT_OBJECT_0 || !lock.Release(1)) return 12;
    }
    if (NamedSemaphore::Create("Global\\new", SemaphoreOptions{1, 1}).IsValid() ||
        LastError() != win::ERROR_FILE_NOT_FOUND) {
      return 13;
    }
    if (NamedEvent::Open("Global\\dead").IsValid() || LastError() != win::ERROR_FILE_NOT_FOUND) return 14;
    // Its own namespace is its own as ever.
    return NamedEvent::Create("Local\\mine", EventOptions{}).IsValid() && LastError() == win::ERROR_SUCCESS ? 0 : 15;
  });
  EXPECT_EQ(other.Wait(std::chrono::milliseconds(60000)), 0);
  EXPECT_EQ(listing(), before);  // the kept lock outlived its last handle, nothing was added
  NamedSemaphore lock = NamedSemaphore::Create("Global\\kept", SemaphoreOptions{1, 1});
  EXPECT_EQ(LastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(lock.Wait(0), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace pw::platform::sync

namespace pw::platform::sync {
namespace {

// Where the shared folder was missing, an account that made it first owned
// every object in it: it removed root's locks mid-scan. Root now refuses a
// "global" that is not its own and closed to others, and changes nothing in it.
TEST(NamingTest, RootRefusesASharedFolderAnotherAccountMadeFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const fs::path area = EnsureAreaFolder(Area::Objects);
  const fs::path global = area / "global";
  const fs::path target = area.parent_path() / "target";
  struct Case {
    const char* what;
    mode_t mode;  // 0: a link to `target`
  } cases[] = {{"link", 0}, {"folder 0755", 0755}, {"folder 0777", 0777}, {"folder 1777", 01777}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(global);
    fs::remove_all(target);
    fs::create_directory(target);
    ::chmod(target.c_str(), 0700);
    if (c.mode == 0) {
      ASSERT_EQ(::symlink(target.c_str(), global.c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(global.c_str(), c.mode), 0);
      ASSERT_EQ(::chmod(global.c_str(), c.mode), 0);
      ASSERT_EQ(::chown(global.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(global.c_str(), &before), 0);
    EXPECT_FALSE(NamedSemaphore::Create("Global\\PW5150LLD_X", SemaphoreOptions{1, 1}).IsValid());
    EXPECT_EQ(LastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(NamedEvent::Open("Global\\PW5150LLD_X").IsValid());
    struct stat after {};
    ASSERT_EQ(::lstat(global.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_TRUE(fs::is_empty(c.mode == 0 ? target : global));
    struct stat target_info {};
    ASSERT_EQ(::stat(target.c_str(), &target_info), 0);
    EXPECT_EQ(target_info.st_mode & 07777, 0700u);
  }
  fs::remove_all(global);
  fs::remove_all(target);
}

}  // namespace
}  // namespace pw::platform::sync
