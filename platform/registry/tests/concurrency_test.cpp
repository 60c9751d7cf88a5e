// Several processes on one hive: no lost writes, no torn files, changes seen by the next call.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hive_text.h"
#include "platform/root.h"
#include "platform/win_error.h"
#include "testing/child_process.h"

namespace pw::platform::registry {
namespace {

using namespace pw::win;
using pw::testing::ChildProcess;
using namespace std::chrono_literals;

// Upper bound for each child's Wait; a passing run returns as soon as the child exits, so only a
// hung or failing child waits this long.
constexpr auto kGenerous = 120s;  // only a failure waits this long

// Builds an ASCII value name from writer and index, e.g. writer 2 and value 7 give "w2-7";
// widening each char to char16_t one by one is exact only because the text holds nothing but 'w',
// '-' and digits.
std::u16string Name(int writer, int n) {
  const std::string text = "w" + std::to_string(writer) + "-" + std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// Four forked processes each add 25 distinct values to one key; if one process's save could drop
// another's additions, the final count would fall below 100 or a name would be missing.
TEST(RegistryConcurrency, WritersAddingValuesToOneKeyLoseNone) {
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 25;
  // Created in the parent before forking so that every child's Open finds the key.
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Shared"), ERROR_SUCCESS);

  std::vector<ChildProcess> children;
  for (int w = 0; w < kWriters; ++w) {
    // The child's return code tells which step failed: 1 for Open, 2 for SetDword, 0 when all 25
    // writes succeeded.
    children.push_back(ChildProcess::Fork([w] {
      for (int n = 0; n < kValuesEach; ++n) {
        // Each write opens afresh, as separate callers do.
        Key mine;
        if (mine.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\Shared", KEY_ALL_ACCESS) != ERROR_SUCCESS) return 1;
        // The data encodes writer and index, e.g. writer 3 value 24 stores 3024, so a value
        // swapped between names is caught as well as a lost one.
        if (mine.SetDword(Name(w, n), static_cast<std::uint32_t>(w * 1000 + n)) != ERROR_SUCCESS) return 2;
      }
      return 0;
    }));
  }
  // Every child must finish before the count below, or it would see writes still in progress.
  for (auto& child : children) EXPECT_EQ(child.Wait(kGenerous), 0);

  KeyInfo info;
  ASSERT_EQ(key.QueryInfo(info), ERROR_SUCCESS);
  // 4 writers times 25 values gives 100.
  EXPECT_EQ(info.values, static_cast<std::uint32_t>(kWriters * kValuesEach));
  for (int w = 0; w < kWriters; ++w) {
    for (int n = 0; n < kValuesEach; ++n) {
      std::uint32_t value = 0;
      ASSERT_EQ(key.GetDword(Name(w, n), value), ERROR_SUCCESS);
      EXPECT_EQ(value, static_cast<std::uint32_t>(w * 1000 + n));
    }
  }
}

// A child rewrites a 48 KiB blob 60 times, each time with every byte equal to the pass number,
// while the parent keeps reading it through the API and straight from the file.
TEST(RegistryConcurrency, ReadersNeverSeeATornFile) {
  constexpr int kRewrites = 60;
  constexpr std::size_t kBlob = 48 * 1024;  // far more than one write() of a page
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Big"), ERROR_SUCCESS);
  // An all-zero blob is stored first so the parent's reads succeed even before the child's first
  // rewrite.
  ASSERT_EQ(key.SetBinary(u"Blob", std::vector<std::uint8_t>(kBlob, 0)), ERROR_SUCCESS);

  ChildProcess writer = ChildProcess::Fork([] {
    Key mine;
    if (mine.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\Big", KEY_ALL_ACCESS) != ERROR_SUCCESS) return 1;
    for (int i = 1; i <= kRewrites; ++i) {
      if (mine.SetBinary(u"Blob", std::vector<std::uint8_t>(kBlob, static_cast<std::uint8_t>(i))) != ERROR_SUCCESS) {
        return 2;
      }
    }
    return 0;
  });

  const auto file = platform::AreaFolder(platform::Area::Registry) / "machine.reg";
  std::optional<int> status;
  do {
    // Polled with a zero timeout at the top of each pass, so the pass that sees the child finished
    // still reads and parses once more before the loop ends.
    status = writer.Wait(0ms);
    std::vector<std::uint8_t> blob;
    ASSERT_EQ(key.GetBinary(u"Blob", blob), ERROR_SUCCESS);
    ASSERT_EQ(blob.size(), kBlob);
    // Every byte equals the first one only if the whole blob came from a single rewrite; a read
    // spanning two rewrites would mix pass numbers.
    EXPECT_EQ(std::count(blob.begin(), blob.end(), blob[0]), static_cast<long>(kBlob)) << "mixed versions";

    // The file on disk parses whole at every moment.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    detail::Node root;
    detail::ParseError error;
    // Parses the file as a plain reader would see it, so a half-written file on disk fails here
    // even when the API read above looked whole.
    ASSERT_TRUE(detail::ParseHiveText(text.str(), root, error)) << error.line << ": " << error.reason;
  } while (!status.has_value());
  EXPECT_EQ(status, 0);
  std::vector<std::uint8_t> last;
  ASSERT_EQ(key.GetBinary(u"Blob", last), ERROR_SUCCESS);
  // After 60 rewrites the last one wrote the byte value 60.
  EXPECT_EQ(last[0], kRewrites);
}

// A handle that already read a value must return another process's later write on its next call
// rather than the value it read before.
TEST(RegistryConcurrency, AnotherProcessSeesTheValueAtItsNextCall) {
  const char16_t* path = u"SYSTEM\\CurrentControlSet\\Control\\Class\\{x}\\0000";
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"SerialNumber", u"old"), ERROR_SUCCESS);
  std::u16string serial;
  ASSERT_EQ(key.GetString(u"SerialNumber", serial), ERROR_SUCCESS);  // cached here

  // The child writes through its own handle opened with write rights only.
  ChildProcess writer = ChildProcess::Fork([path] {
    Key device;
    if (device.Open(HKEY_LOCAL_MACHINE, path, KEY_WRITE) != ERROR_SUCCESS) return 1;
    return device.SetString(u"SerialNumber", u"sn0123") == ERROR_SUCCESS ? 0 : 2;
  });
  ASSERT_EQ(writer.Wait(kGenerous), 0);
  // The same parent handle that read "old" must now return the child's value.
  ASSERT_EQ(key.GetString(u"SerialNumber", serial), ERROR_SUCCESS);
  EXPECT_EQ(serial, u"sn0123");

  // The other way round, with a reader that has the old value cached before
  // this process writes: two pipes order the steps.
  int ready[2];
  // ready tells the parent that the reader has read "sn0123"; go tells the reader that the parent
  // has written "third". Each read blocks until the other side writes its byte.
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  ChildProcess reader = ChildProcess::Fork([&] {
    Key device;
    std::u16string value;
    if (device.Open(HKEY_LOCAL_MACHINE, path) != ERROR_SUCCESS) return 1;
    if (device.GetString(u"SerialNumber", value) != ERROR_SUCCESS || value != u"sn0123") return 2;
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) return 3;
    // The reader's second read must return "third" although its handle read "sn0123" before the
    // parent's write.
    return device.GetString(u"SerialNumber", value) == ERROR_SUCCESS && value == u"third" ? 0 : 4;
  });
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(key.SetString(u"SerialNumber", u"third"), ERROR_SUCCESS);
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  EXPECT_EQ(reader.Wait(kGenerous), 0);
  // Closes all four pipe ends in the parent once the reader has been waited for.
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
}  // namespace pw::platform::registry
