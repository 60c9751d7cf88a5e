// Dump files in the log-data folder: names, numbering, the line naming them, and exclusive creation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "recording_log.h"
#include "support/log/log_block.h"
#include "support/util/log_data_folder.h"
#include "test_loggers.h"

namespace pw::support {
namespace {

namespace fs = std::filesystem;
using testing::LldLogger;
using testing::RecordingHolder;

fs::path LogDataFolder() {
  fs::path folder;
  // A failed lookup marks the case as failed but still returns the path, which may be empty.
  EXPECT_TRUE(GetLogDataFolder("Lumora", "Diagnostics\\LOGDATA", folder));
  return folder;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file a "LARGE FILE <name>" line names.
fs::path Named(const testing::Entry& entry) {
  // rfind at position 0 tests for the prefix; substr(11) drops exactly the 11 characters of "LARGE
  // FILE ".
  EXPECT_EQ(entry.text.rfind("LARGE FILE ", 0), 0u) << entry.text;
  return entry.text.substr(11);
}

class LogDumpTest : public ::testing::Test {
 protected:
  // Dumps need a bound object (binding fixes the prefix); callers bind through
  // their guards first.
  void SetUp() override {
    // The folder is created before each case so that dumps can be written;
    // LogDumpWithoutFolderTest leaves this step out.
    fs::create_directories(LogDataFolder());
    ASSERT_NE(logger.GetLogObject(), nullptr);
  }
  RecordingHolder sink;
  LldLogger logger{&sink.holder};
};

TEST_F(LogDumpTest, DumpsAreNumberedUnderOnePrefixAndNamedInALine) {
  logger.LogDataFileXML("Settings", "<a/>", kLogInfo);
  logger.LogDataFile("Raw", "bytes", kLogWarning);
  logger.LogLargeFile("Out", "text", "log", kLogError);
  const auto entries = sink.log->Entries();
  ASSERT_EQ(entries.size(), 3u);
  // Groups: 1 is the time prefix with dots in the time, 2 the four-digit counter, 3 the dump name
  // and 4 the extension.
  const std::regex name(R"((\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d)-(\d{4})-KEL 5150 LLD-(\w+)\.(\w+))");
  std::string prefix;
  // LogDataFileXML takes xml, LogDataFile txt, and LogLargeFile the extension it is given; the
  // counter rises by one per dump.
  const char* expected[][3] = {{"0000", "Settings", "xml"}, {"0001", "Raw", "txt"}, {"0002", "Out", "log"}};
  const LogEntryClass levels[] = {kLogInfo, kLogWarning, kLogError};
  for (int i = 0; i < 3; ++i) {
    const fs::path file = Named(entries[i]);
    EXPECT_EQ(entries[i].feature, "KEL 5150 LLD.Data");
    EXPECT_EQ(entries[i].level, levels[i]);
    EXPECT_EQ(file.parent_path(), LogDataFolder().parent_path());
    std::smatch parts;
    const std::string leaf = file.filename().string();
    ASSERT_TRUE(std::regex_match(leaf, parts, name)) << leaf;
    // The first dump fixes the prefix and the others must share it, since it is set at binding
    // rather than per dump.
    if (i == 0) prefix = parts[1];
    EXPECT_EQ(parts[1], prefix);
    EXPECT_EQ(parts[2], expected[i][0]);
    EXPECT_EQ(parts[3], expected[i][1]);
    EXPECT_EQ(parts[4], expected[i][2]);
  }
  EXPECT_EQ(Read(Named(entries[0])), "<a/>");
  EXPECT_EQ(Read(Named(entries[2])), "text");
}

TEST_F(LogDumpTest, EmptyTextWritesNoFileAndOtherLevelsWriteNoLine) {
  // The feature mask lets through the information line that the empty text produces.
  LookupFeatureFlag("KEL 5150 LLD")->store(kLogInfo);
  logger.LogDataFile("Empty", "", kLogInfo);
  logger.LogDataFile("Quiet", "kept", 8);
  logger.LogDataFile("Next", "n", kLogInfo);
  const auto entries = sink.log->Entries();
  ASSERT_EQ(entries.size(), 3u);
  // The empty text logs the null-string marker under the feature name, not the data name, and
  // creates no file.
  EXPECT_EQ(entries[0].text, "<NULLSTRING>");
  EXPECT_EQ(entries[0].feature, "KEL 5150 LLD");
  EXPECT_EQ(entries[1].text, "LARGE FILE ");
  // Level 8 wrote file 0000 without a line; the empty text took no number.
  EXPECT_NE(Named(entries[2]).filename().string().find("-0001-KEL 5150 LLD-Next.txt"), std::string::npos);
  std::size_t files = 0;
  for (const auto& item : fs::directory_iterator(LogDataFolder())) {
    ++files;
    if (item.path().string().find("Quiet") != std::string::npos) {
      EXPECT_EQ(Read(item.path()), "kept");
    }
  }
  // Two files: Quiet as 0000 and Next as 0001; the empty text left none.
  EXPECT_EQ(files, 2u);
}

TEST_F(LogDumpTest, RebindingTakesANewPrefixAndTheCounterGoesOn) {
  logger.LogDataFile("A", "1", kLogInfo);
  // Rebinding takes a new prefix but the counter carries on, so the second dump is 0001, not 0000.
  logger.SetLogObject2(&sink.holder);
  logger.LogDataFile("B", "2", kLogInfo);
  const auto entries = sink.log->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(Named(entries[1]).string().find("-0001-KEL 5150 LLD-B.txt"), std::string::npos);
}

TEST_F(LogDumpTest, TakenNamesAreNeverOverwrittenNorFollowed) {
  logger.LogDataFile("Same", "first", kLogInfo);
  const fs::path first = Named(sink.log->Entries().at(0));
  // The next two names are taken already: a file of an earlier dump, and a link
  // someone planted to make the dump overwrite another file.
  const std::string stem = first.string().substr(0, first.string().size() - std::string("0000-KEL 5150 LLD-Same.txt").size());
  const fs::path taken = stem + "0001-KEL 5150 LLD-Same.txt";
  const fs::path planted = stem + "0002-KEL 5150 LLD-Same.txt";
  const fs::path victim = LogDataFolder().parent_path().parent_path() / "victim";
  std::ofstream(taken) << "earlier";
  std::ofstream(victim) << "precious";
  // The link at the 0002 name points outside the folder, at victim.
  fs::create_symlink(victim, planted);

  logger.LogDataFile("Same", "second", kLogInfo);
  logger.LogDataFile("Same", "third", kLogInfo);
  const auto entries = sink.log->Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Read(taken), "earlier");
  EXPECT_EQ(Read(victim), "precious");
  // A taken name gets "~1" before the extension and keeps its counter, so neither the earlier file
  // nor the link's target is opened for writing.
  EXPECT_EQ(Named(entries[1]), stem + "0001-KEL 5150 LLD-Same~1.txt");
  EXPECT_EQ(Read(Named(entries[1])), "second");
  EXPECT_EQ(Named(entries[2]), stem + "0002-KEL 5150 LLD-Same~1.txt");
  EXPECT_EQ(Read(Named(entries[2])), "third");
}

TEST_F(LogDumpTest, ObjectsOfOneFeatureBoundInOneSecondKeepEveryDump) {
  // Several objects of one class dump at once; names may coincide, files never do.
  std::vector<std::unique_ptr<LldLogger>> loggers;
  for (int i = 0; i < 6; ++i) {
    loggers.push_back(std::make_unique<LldLogger>(&sink.holder));
    // GetLogObject binds each logger before the threads start, so all six take their prefixes
    // close together and may share one.
    loggers.back()->GetLogObject();
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&loggers, i] {
      // Contents i*10+n run from 0 to 54 with no repeats, because n stays under 5, so 30 distinct
      // contents mean no dump replaced another.
      for (int n = 0; n < 5; ++n) loggers[i]->LogDataFile("Burst", std::to_string(i * 10 + n).c_str(), kLogInfo);
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> contents;
  for (const auto& item : fs::directory_iterator(LogDataFolder())) contents.insert(Read(item.path()));
  EXPECT_EQ(contents.size(), 30u);
}

TEST(LogDumpWithoutFolderTest, OnlyTheLineIsWritten) {
  RecordingHolder sink;
  LldLogger logger(&sink.holder);
  ASSERT_NE(logger.GetLogObject(), nullptr);
  // Without the fixture nothing here creates the folder; the dump line is still logged, and it
  // names a file that does not exist.
  logger.LogDataFile("Lost", "text", kLogError);
  const auto entries = sink.log->Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(fs::exists(Named(entries[0])));
}

}  // namespace
}  // namespace pw::support
