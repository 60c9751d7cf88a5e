// The configuration server stand-in: existence, queries and the change event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "diagconfig/diag_config.h"
#include "diagconfig/diag_config_server.h"

namespace pw::diagconfig {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of its statement, before the rename. The watcher
// therefore sees IN_MOVED_TO for the configuration file's own name.
void WriteConfig(const std::string& text) {
  // Written aside and renamed over, as editors do.
  fs::create_directories(ConfigFilePath().parent_path());
  const fs::path temp = ConfigFilePath().string() + ".new";
  std::ofstream(temp) << text;
  fs::rename(temp, ConfigFilePath());
}

// Polls every 5 ms and gives up after 20 s, so a lost change event fails the test instead of
// hanging it.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The first expectation holds only while no configuration file exists yet.
TEST(DiagConfigServerTest, ExistsOnlyWithItsFile) {
  EXPECT_EQ(DiagConfigServer::Create(), nullptr);
  WriteConfig("");
  EXPECT_NE(DiagConfigServer::Create(), nullptr);
}

// Features come back in file order (B, A), not in the map's order (A, B). The same feature reads 1
// or 7 depending on the current product. An unnamed feature overwrites the 7 with 0.
TEST(DiagConfigServerTest, AnswersLevelsFeaturesAndEmitter) {
  WriteConfig("emitter = /opt/emit.so\n[PW5150]\nB = 2\nA = 7\n[PW5150HAL]\nA = 1\n");
  auto server = DiagConfigServer::Create();
  ASSERT_NE(server, nullptr);
  std::vector<std::string> features;
  ASSERT_TRUE(server->GetFeatures("PW5150", features));
  EXPECT_EQ(features, (std::vector<std::string>{"B", "A"}));
  std::string path;
  ASSERT_TRUE(server->GetEmitterPath(path));
  EXPECT_EQ(path, "/opt/emit.so");
  std::uint32_t level = 99;
  ASSERT_TRUE(server->SetProduct("PW5150HAL"));
  ASSERT_TRUE(server->GetLevel("A", level));
  EXPECT_EQ(level, 1u);
  ASSERT_TRUE(server->SetProduct("PW5150"));
  ASSERT_TRUE(server->GetLevelForRefresh("A", level));
  EXPECT_EQ(level, 7u);
  ASSERT_TRUE(server->GetLevel("unnamed", level));
  EXPECT_EQ(level, 0u);
}

// The handler is advised before the rewrite, so the first change counts. Reload precedes Dispatch,
// so once the count rises the level is already 4.
TEST(DiagConfigServerTest, ChangeEventFollowsTheFileUntilUnadvised) {
  WriteConfig("[PW5150]\nA = 1\n");
  auto server = DiagConfigServer::Create();
  ASSERT_TRUE(server->SetProduct("PW5150"));
  std::atomic<int> changes{0};
  const std::uint32_t cookie = server->Advise([&changes] {
    ++changes;
    return 0;
  });
  ASSERT_NE(cookie, 0u);

  WriteConfig("[PW5150]\nA = 4\n");
  ASSERT_TRUE(WaitFor([&] { return changes.load() > 0; }));
  std::uint32_t level = 0;
  server->GetLevel("A", level);
  EXPECT_EQ(level, 4u);

  // In place, as a shell's redirection writes it.
  std::ofstream(ConfigFilePath(), std::ios::trunc) << "[PW5150]\nA = 2\n";
  ASSERT_TRUE(WaitFor([&] {
    std::uint32_t now = 0;
    server->GetLevel("A", now);
    return now == 2;
  }));

  // Once Unadvise returns, the handler never runs again. Deleting the file still reloads, so the
  // level drops to 0 while the count stays at `seen`.
  server->Unadvise(cookie);
  const int seen = changes.load();
  fs::remove(ConfigFilePath());  // the server goes on with an empty configuration
  ASSERT_TRUE(WaitFor([&] {
    std::uint32_t now = 9;
    server->GetLevel("A", now);
    return now == 0;
  }));
  EXPECT_EQ(changes.load(), seen);
}

}  // namespace
}  // namespace pw::diagconfig
