// The shared command-line parser.
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>

namespace pw::cli {

// Entries are kept in the order added; a duplicated name is found by its first entry only.
CommandLine& CommandLine::Flag(std::string name, std::function<void()> on) {
  entries_.push_back({std::move(name), false, std::move(on), {}});
  return *this;
}

CommandLine& CommandLine::Option(std::string name, ValueHandler on) {
  entries_.push_back({std::move(name), true, {}, std::move(on)});
  return *this;
}

CommandLine& CommandLine::Alias(std::string alias, std::string_view name) {
  aliases_.emplace_back(std::move(alias), std::string(name));
  return *this;
}

// Aliases are applied in the order added, each to the name already rewritten: with a→b added
// before b→c, "a" resolves to c; added the other way round, "a" stops at b.
const CommandLine::Entry* CommandLine::Find(std::string_view name) const {
  for (const auto& [alias, target] : aliases_) {
    if (alias == name) name = target;
  }
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  return it == entries_.end() ? nullptr : &*it;
}

// Handlers run as their arguments are reached, so one may already have run when a later argument
// fails the parse.
ParseResult CommandLine::Parse(const std::vector<std::string>& args) const {
  ParseResult result;
  // Help is answered before any handler runs, so that `--help` after a wrong
  // value still shows the usage.
  for (const std::string& arg : args) {
    // A --help after "--" is an operand and is not treated as a request for help.
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      result.kind = ParseResult::Kind::Help;
      return result;
    }
  }
  auto fail = [&result](std::string message) {
    result.kind = ParseResult::Kind::Error;
    result.message = std::move(message);
    result.operands.clear();
    return result;
  };
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // An empty argument, a lone "-" and anything after "--" are operands.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!accept_operands_) return fail("unexpected argument '" + arg + "'");
      result.operands.push_back(std::move(arg));
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // --name=value is the same as --name value.
    std::optional<std::string> inline_value;
    // Only arguments starting with "--" split, at the first '=': "--out=a=b" gives "--out" and
    // "a=b", while "-x=1" is looked up whole.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const Entry* entry = Find(arg);
    if (entry == nullptr) return fail("unknown option '" + arg + "'");
    if (!entry->takes_value) {
      if (inline_value) return fail(arg + " takes no value");
      entry->flag();
      continue;
    }
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value even when it starts with '-'.
      value = args[++i];
    } else {
      return fail(arg + " needs a value");
    }
    // A handler returns an empty string to accept its value, or a message that is prefixed with
    // the option name.
    if (std::string error = entry->value(value); !error.empty()) return fail(arg + ": " + error);
  }
  return result;
}

ParseResult CommandLine::Parse(int argc, const char* const* argv) const {
  // argv[0], the program name, is skipped.
  return Parse(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{});
}

// An empty result means go on running; otherwise the returned exit code is 0 after help or 2 after
// an error.
std::optional<int> Finish(const ParseResult& result, std::string_view program, std::string_view usage,
                          std::ostream& out, std::ostream& err) {
  switch (result.kind) {
    case ParseResult::Kind::Run:
      return std::nullopt;
    case ParseResult::Kind::Help:
      out << usage;
      return 0;
    case ParseResult::Kind::Error:
      break;
  }
  err << program << ": " << result.message << "\n" << usage;
  return 2;
}

std::string ReadNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value) {
  std::int64_t parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars takes no leading '+' or space; "12x" stops before the 'x' and fails, and value
  // stays untouched on any failure.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
    return "takes a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + text + "'";
  }
  value = parsed;
  return {};
}

std::string ReadChoice(const std::string& text, const std::vector<std::string_view>& choices, std::size_t& index) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == text) {
      index = i;
      return {};
    }
  }
  std::string list;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Joins the choices as "a, b or c".
    list += i == 0 ? "" : (i + 1 == choices.size() ? " or " : ", ");
    list += choices[i];
  }
  return "takes " + list + ", not '" + text + "'";
}

std::string ReadText(const std::string& text, std::string& value) {
  if (text.empty()) return "needs a value that is not empty";
  value = text;
  return {};
}

}  // namespace pw::cli
