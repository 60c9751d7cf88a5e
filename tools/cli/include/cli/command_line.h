// One command-line parser for every program of the stack: options declared once,
// `--help` answered the same way everywhere, and each wrong argument named.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pw::cli {

// What Parse found. `Run`: go on with the options taken; `Help`: print the usage
// and end with 0; `Error`: `message` says what is wrong, end with 2.
struct ParseResult {
  enum class Kind : std::uint8_t { Run, Help, Error } kind = Kind::Run;
  std::string message;
  std::vector<std::string> operands;  // arguments that are not options, in order
};

class CommandLine {
 public:
  // Returns an empty text when the value is taken, else what is wrong with it
  // (the parser adds the option's name).
  using ValueHandler = std::function<std::string(const std::string& value)>;

  // `Flag("--duplex", ...)`: an option without a value.
  CommandLine& Flag(std::string name, std::function<void()> on);
  // `Option("--sheets", ...)`: an option followed by its value.
  CommandLine& Option(std::string name, ValueHandler on);
  // Another name for an option or flag declared before (`-o` for `--output`).
  CommandLine& Alias(std::string alias, std::string_view name);
  // Arguments without a leading '-' are collected as operands instead of refused.
  CommandLine& AcceptOperands() {
    accept_operands_ = true;
    return *this;
  }

  // `--help` and `-h` win over everything else, wherever they stand. A lone `--`
  // ends the options: what follows is operands.
  ParseResult Parse(const std::vector<std::string>& args) const;
  ParseResult Parse(int argc, const char* const* argv) const;

 private:
  struct Entry {
    std::string name;
    bool takes_value = false;
    std::function<void()> flag;
    ValueHandler value;
  };
  const Entry* Find(std::string_view name) const;

  std::vector<Entry> entries_;
  std::vector<std::pair<std::string, std::string>> aliases_;
  bool accept_operands_ = false;
};

// What every program does with a ParseResult that is not Run: the usage on `out`
// for help (returns 0), or "PROGRAM: MESSAGE" and the usage on `err` (returns 2).
// Nullopt for Run.
std::optional<int> Finish(const ParseResult& result, std::string_view program, std::string_view usage,
                          std::ostream& out, std::ostream& err);

// Value readers for ValueHandler: each stores the value and returns "" or says
// what the value should have been.
std::string ReadNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value);
template <typename T>
std::string ReadNumber(const std::string& text, std::int64_t low, std::int64_t high, T& value) {
  std::int64_t wide = 0;
  std::string error = ReadNumber(text, low, high, wide);
  if (error.empty()) value = static_cast<T>(wide);
  return error;
}
// One of `choices`; returns its index in `index`.
std::string ReadChoice(const std::string& text, const std::vector<std::string_view>& choices, std::size_t& index);
// Any text but an empty one.
std::string ReadText(const std::string& text, std::string& value);

}  // namespace pw::cli
