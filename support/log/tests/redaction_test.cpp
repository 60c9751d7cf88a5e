// Secrets never reach a log line, a traced call's line or a dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "recording_log.h"
#include "support/log/func_trace_holder.h"
#include "support/log/secret_redactor.h"
#include "support/util/log_data_folder.h"
#include "test_loggers.h"

namespace pw::support {
namespace {

namespace fs = std::filesystem;
using testing::LldLogger;
using testing::RecordingHolder;

// Each case registers its secrets, redacts a copy of the text and forgets them again, so no secret
// carries over into the next case; every match becomes eight asterisks, whatever its length.
TEST(LogRedactionTest, MasksEveryRegisteredValue) {
  struct Case {
    std::vector<std::string> secrets;
    std::string text, expected;
  };
  const Case cases[] = {
      {{}, "key=abc", "key=abc"},
      {{"s3cret"}, "pw=s3cret;again=s3cret", "pw=********;again=********"},
      {{"ab", "abcd"}, "x=abcd y=ab", "x=******** y=********"},  // the longer one whole
      {{""}, "unchanged", "unchanged"},
  };
  for (const Case& c : cases) {
    for (const auto& s : c.secrets) RegisterSecret(s);
    std::string text = c.text;
    RedactSecrets(text);
    EXPECT_EQ(text, c.expected);
    for (const auto& s : c.secrets) ForgetSecret(s);
  }
  // Two registrations followed by one forget must still mask the value, so the test expects
  // registrations to be counted rather than just set.
  RegisterSecret("twice");
  RegisterSecret("twice");
  ForgetSecret("twice");
  std::string still = "twice";
  RedactSecrets(still);
  EXPECT_EQ(still, "********");
}

TEST(LogRedactionTest, LinesTracesAndDumpsNeverHoldTheSecret) {
  fs::path folder;
  // GetLogDataFolder does not create the folder, hence create_directories before the dump is
  // written.
  ASSERT_TRUE(GetLogDataFolder("Lumora", "Diagnostics\\LOGDATA", folder));
  fs::create_directories(folder);
  LookupFeatureFlag("KEL 5150 LLD")->store(7);
  LookupFeatureFlag("KEL 5150 LLD.Data")->store(7);
  RecordingHolder sink;
  LldLogger logger(&sink.holder);
  RegisterSecret("WpaKey-0123");

  logger.LogDataFmtInfo("SetNetwork key=%s", "WpaKey-0123");
  {
    // The braces end the trace before the entries are read, so any line the trace writes when it
    // closes is checked too.
    CFuncTraceHolder trace(logger, "SetNetwork");
    trace->TraceMsg("key=%s", "WpaKey-0123");
  }
  logger.LogDataFileXML("Network", "<Key>WpaKey-0123</Key>", kLogInfo);

  // Searches for a prefix of the secret, so a partly masked value also fails.
  for (const auto& entry : sink.log->Entries()) {
    EXPECT_EQ(entry.text.find("WpaKey"), std::string::npos) << entry.text;
  }
  // Every file in the folder is read, so exactly one dump with fully masked content is expected
  // there.
  std::size_t dumps = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    std::stringstream text;
    text << std::ifstream(item.path()).rdbuf();
    EXPECT_EQ(text.str(), "<Key>********</Key>");
    ++dumps;
  }
  EXPECT_EQ(dumps, 1u);
}

}  // namespace
}  // namespace pw::support
