// pw5150-reg's commands against the test's own registry: round trips in both views and refused input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "reg_command.h"

namespace pw::reg {
namespace {

using ::testing::HasSubstr;

// The exit code and both captured streams of one run of the tool.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs the command in the same process against the registry under the test's root.
Outcome Reg(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = Run(args, out, err);
  return {code, out.str(), err.str()};
}

// The engine's TWAIN key, used by most cases below.
constexpr const char* kTwain = "HKLM\\Software\\TavroData\\TWAIN";

TEST(RegCommandTest, EveryTypeRoundTripsThroughTheRegistryLayer) {
  struct Case {
    std::vector<std::string> data;
    const char* type;
    const char* shown;
  };
  const Case cases[] = {
      {{"3"}, "REG_DWORD", "REG_DWORD  3 (0x3)"},
      {{"0x100000000"}, "qword", "REG_QWORD  4294967296 (0x100000000)"},
      {{"/var/log/pw5150 ü"}, "REG_SZ", "REG_SZ  /var/log/pw5150 ü"},
      {{"%TEMP%"}, "reg_expand_sz", "REG_EXPAND_SZ  %TEMP%"},
      {{"a", "b c"}, "REG_MULTI_SZ", "REG_MULTI_SZ  a | b c"},
      {{"01,a0,FF"}, "REG_BINARY", "REG_BINARY  01,a0,ff"},
  };
  for (const Case& c : cases) {
    // Each case sets "V" and then reads "v", so the value name matches without regard to case. The
    // type names are accepted in lower case and without "REG_", as with "qword".
    std::vector<std::string> args{"set", kTwain, "V", c.type};
    args.insert(args.end(), c.data.begin(), c.data.end());
    const Outcome set = Reg(args);
    ASSERT_EQ(set.code, 0) << c.type << ": " << set.err;
    const Outcome got = Reg({"get", kTwain, "v"});
    ASSERT_EQ(got.code, 0) << got.err;
    EXPECT_EQ(got.out, std::string(c.shown) + "\n");
  }
  // What the engine reads is what the tool wrote.
  ASSERT_EQ(Reg({"set", "hklm/software/TavroData/TWAIN", "DEBUGLEVEL", "REG_DWORD", "2"}).code, 0);
  registry::Key key;
  std::uint32_t level = 0;
  // The value is read back through the registry layer itself, in the 64-bit view, and not through
  // the tool.
  ASSERT_EQ(key.Open(registry::HKEY_LOCAL_MACHINE, "Software\\TavroData\\TWAIN", registry::KEY_READ | registry::KEY_WOW64_64KEY),
            win::ERROR_SUCCESS);
  ASSERT_EQ(key.GetDword("DEBUGLEVEL", level), win::ERROR_SUCCESS);
  EXPECT_EQ(level, 2u);

  const Outcome listed = Reg({"list", "HKLM\\Software\\TavroData"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  // TavroData has no values of its own, so the only line after its name is its subkey with a
  // trailing backslash.
  EXPECT_EQ(listed.out, "HKEY_LOCAL_MACHINE\\Software\\TavroData\n  TWAIN\\\n");
}

TEST(RegCommandTest, TheViewsAreApartAndEachIsReachable) {
  ASSERT_EQ(Reg({"set", kTwain, "DEBUGLEVEL", "REG_DWORD", "1", "--view", "32"}).code, 0);
  // The 64-bit view does not see it; the 32-bit drivers' view does.
  EXPECT_EQ(Reg({"get", kTwain, "DEBUGLEVEL"}).code, 1);
  EXPECT_EQ(Reg({"get", "--view", "32", kTwain, "DEBUGLEVEL"}).out, "REG_DWORD  1 (0x1)\n");
  registry::Key key;
  std::uint32_t level = 0;
  // The key is opened without a view flag at the path where the 32-bit view keeps Software, under
  // WOW6432Node.
  ASSERT_EQ(key.Open(registry::HKEY_LOCAL_MACHINE, "Software\\WOW6432Node\\TavroData\\TWAIN"), win::ERROR_SUCCESS);
  ASSERT_EQ(key.GetDword("DEBUGLEVEL", level), win::ERROR_SUCCESS);
  EXPECT_EQ(level, 1u);

  // The default value and the user's hive.
  ASSERT_EQ(Reg({"set", "HKCU\\Software\\Test", "", "REG_SZ", "hello"}).code, 0);
  EXPECT_EQ(Reg({"get", "HKCU\\Software\\Test"}).out, "REG_SZ  hello\n");
  EXPECT_THAT(Reg({"list", "HKCU\\Software\\Test"}).out, HasSubstr("  (default)  REG_SZ  hello\n"));

  // Deleting a value, then the key with what is below it.
  ASSERT_EQ(Reg({"set", "HKCU\\Software\\Test\\Below", "x", "dword", "1"}).code, 0);
  // Deletes only the default value; the key and its subkey Below remain until the next delete.
  ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Test", ""}).code, 0);
  EXPECT_THAT(Reg({"get", "HKCU\\Software\\Test"}).err, HasSubstr("does not exist"));
  ASSERT_EQ(Reg({"delete", "HKCU\\Software\\Test"}).code, 0);
  const Outcome gone = Reg({"list", "HKCU\\Software\\Test\\Below"});
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(gone.err, "pw5150-reg: the key HKEY_CURRENT_USER\\Software\\Test\\Below does not exist\n");
}

TEST(RegCommandTest, MalformedInputIsRefusedWithAClearMessageAndChangesNothing) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  // Cases with code 2 fail before the registry is touched; those with code 1 reach it and are
  // refused there.
  const Case cases[] = {
      {{}, 2, "no command given"},
      {{"frob", kTwain}, 2, "unknown command 'frob'"},
      {{"get"}, 2, "get needs a KEY"},
      {{"get", "HKXX\\Software"}, 2, "does not start with HKLM, HKCU or HKCR"},
      {{"set", kTwain, "V", "REG_WORD", "1"}, 2, "unknown value type 'REG_WORD'"},
      {{"set", kTwain, "V", "REG_DWORD", "4294967296"}, 2, "REG_DWORD takes a number"},
      {{"set", kTwain, "V", "REG_DWORD", "--", "-1"}, 2, "REG_DWORD takes a number"},
      {{"set", kTwain, "V", "REG_DWORD", "-1"}, 2, "unknown option '-1'"},
      {{"list", kTwain, "--view"}, 2, "--view needs a value"},
      {{"set", kTwain, "V", "REG_DWORD", "1", "2"}, 2, "takes exactly one data argument"},
      {{"set", kTwain, "V", "REG_BINARY", "0g"}, 2, "pairs of hexadecimal digits"},
      {{"set", kTwain, "V", "REG_BINARY", "012"}, 2, "pairs of hexadecimal digits"},
      {{"set", kTwain, "V", "REG_MULTI_SZ", "a", ""}, 2, "cannot hold an empty string"},
      {{"set", kTwain, "V", "REG_SZ", "\xff"}, 2, "not valid UTF-8"},
      {{"set", kTwain, "V", "REG_SZ"}, 2, "set needs KEY NAME TYPE DATA"},
      {{"get", kTwain, "--view", "16"}, 2, "--view: takes 32 or 64"},
      {{"set", "HKLM\\\\Software", "V", "REG_SZ", "x"}, 1, "is not a valid name"},
      {{"set", "HKLM\\" + std::string(256, 'k'), "V", "REG_SZ", "x"}, 1, "longer than 255 characters"},
      {{"delete", "HKLM"}, 2, "a predefined key cannot be deleted"},
  };
  for (const Case& c : cases) {
    const Outcome result = Reg(c.args);
    EXPECT_EQ(result.code, c.code) << c.message;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "") << c.message;
  }
  EXPECT_EQ(Reg({"list", kTwain}).code, 1);  // nothing was made on the way
  // Help is given with exit code 0 both on its own and after a full command.
  for (const std::vector<std::string>& asks : {std::vector<std::string>{"--help"}, {"set", kTwain, "-h"}}) {
    const Outcome help = Reg(asks);
    EXPECT_EQ(help.code, 0);
    EXPECT_THAT(help.out, HasSubstr("DEBUGLEVEL REG_DWORD 3"));
  }
}

}  // namespace
}  // namespace pw::reg
