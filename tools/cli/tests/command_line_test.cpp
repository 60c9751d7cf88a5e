/*
 * Tests drive CommandLine through one fixed set of options built by MakeLine, whose handlers write
 * into a Parsed record, so each test can check which values a parse stored. Every parse gets its
 * own Parsed and a line built on it, so values from one case never carry into the next. The cases
 * cover the flag, valued, alias and `=`-inline forms, help taking precedence, the exact text of
 * each kind of error, operands and the `--` marker, and the exit codes Finish returns.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pw::cli {
namespace {

using Kind = ParseResult::Kind;

struct Parsed {
  bool duplex = false;
  // The default of 3 lets the help test see that no value was stored.
  std::int64_t sheets = 3;
  std::string out;
  std::size_t kind = 0;
};

// Every handler captures `p` by reference, so `p` must outlive the returned line and every Parse
// made with it.
CommandLine MakeLine(Parsed& p) {
  CommandLine line;
  line.Flag("--duplex", [&] { p.duplex = true; })
      .Option("--sheets", [&](const std::string& v) { return ReadNumber(v, 0, 50, p.sheets); })
      .Option("--out", [&](const std::string& v) { return ReadText(v, p.out); })
      .Option("--kind", [&](const std::string& v) { return ReadChoice(v, {"grey", "lineart", "colour"}, p.kind); })
      .Alias("-o", "--out");
  return line;
}

TEST(CommandLine, TakesFlagsValuesAliasesAndInlineValues) {
  Parsed p;
  const auto r = MakeLine(p).Parse({"--duplex", "--sheets", "7", "-o", "pages", "--kind=colour"});
  EXPECT_EQ(r.kind, Kind::Run);
  EXPECT_TRUE(p.duplex);
  EXPECT_EQ(p.sheets, 7);
  EXPECT_EQ(p.out, "pages");
  // 2 is the index of "colour" in the choices {grey, lineart, colour}.
  EXPECT_EQ(p.kind, 2u);
}

// The result is Help even beside an out-of-range value ("99" is above 50) or an unknown option, so
// help outranks those errors.
TEST(CommandLine, HelpWinsWhereverItStandsAndBeforeAnyHandler) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--sheets", "99", "-h"}, {"--bogus", "--help"}}) {
    Parsed p;
    EXPECT_EQ(MakeLine(p).Parse(args).kind, Kind::Help);
    EXPECT_EQ(p.sheets, 3);
  }
}

// A handler's error comes back as "NAME: text", while a missing value or a value given to a flag
// gets its own wording without the colon. A number too large for 64 bits gets the same message as
// one merely out of range.
TEST(CommandLine, EachWrongArgumentIsNamed) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--sheets", "51"}, "--sheets: takes a number from 0 to 50, not '51'"},
      {{"--sheets", "2x"}, "--sheets: takes a number from 0 to 50, not '2x'"},
      {{"--sheets", "99999999999999999999999"}, "--sheets: takes a number from 0 to 50, not '99999999999999999999999'"},
      {{"--sheets"}, "--sheets needs a value"},
      {{"--kind", "color"}, "--kind: takes grey, lineart or colour, not 'color'"},
      {{"--out", ""}, "--out: needs a value that is not empty"},
      {{"--duplex=1"}, "--duplex takes no value"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"pages"}, "unexpected argument 'pages'"},
  };
  for (const auto& c : cases) {
    Parsed p;
    const auto r = MakeLine(p).Parse(c.args);
    // Streaming the expected message into the assertion names the failing case in the output.
    EXPECT_EQ(r.kind, Kind::Error) << c.message;
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(CommandLine, OperandsWhenAcceptedAndAfterDoubleDash) {
  Parsed p;
  auto line = MakeLine(p);
  line.AcceptOperands();
  // "list" is an operand because AcceptOperands was called, "--duplex" is still taken as a flag
  // after it, and after `--` even "--help" and "-x" are operands.
  const auto r = line.Parse({"list", "--duplex", "--", "--help", "-x"});
  EXPECT_EQ(r.kind, Kind::Run);
  EXPECT_EQ(r.operands, (std::vector<std::string>{"list", "--help", "-x"}));
}

TEST(CommandLine, FinishAnswersHelpWithZeroAndErrorsWithTwo) {
  std::ostringstream out, err;
  EXPECT_EQ(Finish({Kind::Help, "", {}}, "tool", "usage: tool\n", out, err), 0);
  EXPECT_EQ(out.str(), "usage: tool\n");
  EXPECT_EQ(Finish({Kind::Error, "unknown option '-q'", {}}, "tool", "usage: tool\n", out, err), 2);
  EXPECT_EQ(err.str(), "tool: unknown option '-q'\nusage: tool\n");
  // A default ParseResult has kind Run, so Finish writes nothing and leaves the choice of exit
  // code to the caller.
  EXPECT_EQ(Finish({}, "tool", "usage\n", out, err), std::nullopt);
}

}  // namespace
}  // namespace pw::cli
