// The diagnostic configuration as the server reads it from its file.
#include "diagconfig/diag_config.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/root.h"

namespace pw::diagconfig {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so a file with CRLF line ends reads
// like one with LF; for example "  A = 7\r" becomes "A = 7", and an all-blank line becomes empty.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Accepts only a whole unsigned 32-bit number. "0x4" switches to base 16 and parses "4" as 4. "0x"
// alone is too short for the prefix, so it is parsed as decimal and stops at 'x'. "-1", a value
// past 2^32-1 and an empty value all give nullopt.
std::optional<std::uint32_t> ParseLevel(const std::string& text) {
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::filesystem::path ConfigFilePath() {
  return platform::AreaFolder(platform::Area::Data) / "diagconfig" / "diagconfig.conf";
}

// Lines are counted from 1, blank and comment lines included, so a problem's number matches the
// line an editor shows. `product` is the current section; it is null before the first header and
// after a bad one.
DiagConfig ParseDiagConfig(const std::string& text) {
  DiagConfig config;
  std::istringstream lines(text);
  ProductConfig* product = nullptr;
  int number = 0;
  for (std::string raw; std::getline(lines, raw);) {
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    auto problem = [&](const char* what) {
      config.problems.push_back("line " + std::to_string(number) + ": " + what);
    };
    // A header needs its closing bracket: "[ PW5150HAL ]" gives "PW5150HAL", while "[]" or "[x"
    // gives an empty name. After such a header, the lines that follow are read as top-level
    // settings until the next good header.
    if (line.front() == '[') {
      const std::string name = line.back() == ']' ? Trim(line.substr(1, line.size() - 2)) : "";
      if (name.empty()) {
        problem("a section needs a product name in brackets");
        product = nullptr;
        continue;
      }
      // operator[] creates the product at its first header. A repeated header reopens the same
      // product, and the pointer stays valid because std::map never moves its elements.
      product = &config.products[name];
      continue;
    }
    // The line splits at the first '=', so a value may itself contain '=' but a name never does.
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      problem("expected name = value");
      continue;
    }
    const std::string name = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (name.empty()) {
      problem("the name is empty");
      continue;
    }
    // Top-level lines accept only "emitter"; a later emitter line overwrites an earlier one.
    if (product == nullptr) {
      if (name == "emitter") {
        config.emitter_path = value;
      } else {
        problem("unknown setting before the first product section");
      }
      continue;
    }
    const auto level = ParseLevel(value);
    if (!level) {
      problem("a level is a decimal or 0x hexadecimal number");
      continue;
    }
    // emplace succeeds only for a new feature, so `features` keeps the order of first appearance
    // with no duplicates. A repeated feature overwrites its level but keeps its place.
    if (product->levels.emplace(name, *level).second) {
      product->features.push_back(name);
    } else {
      product->levels[name] = *level;
    }
  }
  return config;
}

// Only a file that cannot be opened or read gives nullopt. A file whose every line is a problem
// still loads.
std::optional<DiagConfig> LoadDiagConfig(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ParseDiagConfig(text.str());
}

}  // namespace pw::diagconfig
