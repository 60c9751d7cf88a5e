// Names: namespaces, create-or-open, open-only, hostile names, file rights and lifetime.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/root.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/win_error.h"
#include "testing/child_process.h"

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
  EXPECT_EQ(mode(area / "global"), 01777u);
  EXPECT_EQ(mode(area / "global" / "everyone.obj"), 0666u);
  EXPECT_EQ(mode(area / "global" / "owner.obj"), 0644u);
  // A root service's locks are its own: others reach its device over the bus.
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(mode(area / "global" / "lock.obj"), root ? 0600u : 0666u);
  EXPECT_EQ(mode(area / "global" / "lock.tok"), root ? 0600u : 0666u);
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

TEST(NamingTest, AStaleObjectOfAnotherAccountIsTakenOverOnlyWithTheSameRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
  NamedEvent folder_maker = NamedEvent::Create("Global\\first", EventOptions{});  // makes the shared folder
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(AreaFolder(Area::Objects).parent_path(), open_to_all);
  fs::permissions(AreaFolder(Area::Objects), open_to_all);
  const auto as = [](uid_t uid, const std::function<int()>& body) {
    return ChildProcess::Fork([&]() -> int {
      if (::setgid(uid) != 0 || ::setuid(uid) != 0) return 10;
      return body();
    });
  };
  // One account's process dies holding the lock; its files stay behind.
  ChildProcess crashed = as(65534, []() -> int {
    EventOptions options{ResetMode::Auto, false};
    options.lock_like = true;
    NamedEvent lock = NamedEvent::Create("Global\\stale", options);
    if (!lock.IsValid()) return 11;
    ::_exit(0);  // no destructor removes the files
  });
  ASSERT_EQ(crashed.Wait(std::chrono::milliseconds(60000)), 0);
  ASSERT_TRUE(fs::exists(fs::path(AreaFolder(Area::Objects)) / "global" / "stale.obj"));

  ChildProcess other = as(65533, []() -> int {
    EventOptions owner_only{ResetMode::Auto, true};
    owner_only.lock_like = true;
    owner_only.rights = SignalRights::OwnerOnly;
    if (NamedEvent::Create("Global\\stale", owner_only).IsValid() || LastError() != win::ERROR_ACCESS_DENIED) return 12;
    if (NamedEvent::Open("Global\\stale").IsValid() || LastError() != win::ERROR_FILE_NOT_FOUND) return 13;
    EventOptions everyone{ResetMode::Auto, true};
    everyone.lock_like = true;
    NamedEvent lock = NamedEvent::Create("Global\\stale", everyone);
    if (!lock.IsValid() || LastError() != win::ERROR_SUCCESS) return 14;
    if (lock.Wait(0) != WAIT_OBJECT_0) return 15;  // free, as this create asked
    return 0;
  });
  EXPECT_EQ(other.Wait(std::chrono::milliseconds(60000)), 0);
}

}  // namespace
}  // namespace pw::platform::sync
